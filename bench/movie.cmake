# The movie source serving frames the stand-by way (Step + frame copy), against ffmpeg's rate.
find_program(LUMORA_BENCH_FFMPEG ffmpeg REQUIRED)
add_executable(movie_bench movie_bench.cpp)
target_link_libraries(movie_bench PRIVATE lumora_movie benchmark::benchmark)
target_compile_definitions(movie_bench PRIVATE LUMORA_FFMPEG="${LUMORA_BENCH_FFMPEG}")
lumora_warnings(movie_bench)
