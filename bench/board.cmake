# Benchmarks of the board work: WriteBMPImg into images of kinds 0, 1 and 4, against memcpy.
add_executable(board_bench board_bench.cpp)
target_link_libraries(board_bench PRIVATE qm720mul benchmark::benchmark)
target_compile_definitions(board_bench PRIVATE KT410_BOARDD_PATH="$<TARGET_FILE:kt410-boardd>")
add_dependencies(board_bench kt410-boardd)
lumora_warnings(board_bench)
