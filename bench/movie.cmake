# The movie source against FFmpeg decoding in-process: the stand-by pattern (Step + frame copy)
# and the opening of a long 1080p file. ffmpeg makes the movies; ffprobe is a second reference.
find_program(LUMORA_BENCH_FFMPEG ffmpeg REQUIRED)
find_program(LUMORA_BENCH_FFPROBE ffprobe REQUIRED)
add_executable(movie_bench movie_bench.cpp)
target_link_libraries(movie_bench PRIVATE lumora_movie benchmark::benchmark)
target_compile_definitions(movie_bench PRIVATE LUMORA_FFMPEG="${LUMORA_BENCH_FFMPEG}"
                                               LUMORA_FFPROBE="${LUMORA_BENCH_FFPROBE}")
lumora_warnings(movie_bench)
