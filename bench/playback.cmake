# Data play in the real view on the offscreen platform: an image list of 200 1920 x 1080 JPEG
# pictures at 50 ms (late ticks, main-thread time per tick against decoding the same files
# directly) and a 60 s movie against the wall clock. The inputs are generated at run time.
add_executable(playback_bench playback_bench.cpp)
target_include_directories(playback_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(playback_bench PRIVATE lumora_view_widgets benchmark::benchmark)
target_compile_definitions(playback_bench PRIVATE LUMORA_FFMPEG="${LUMORA_BENCH_FFMPEG}")
lumora_warnings(playback_bench)
