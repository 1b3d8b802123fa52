# Benchmarks of the pictures work: decode time per picture, as ratios to references.
add_executable(pictures_bench pictures_bench.cpp)
target_link_libraries(pictures_bench PRIVATE lumora_pictures benchmark::benchmark)
lumora_warnings(pictures_bench)
