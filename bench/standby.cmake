# The main job as the board sees it: task signals answered by a running lumora2 in stand-by on a
# folder, against an ideal server on the same board library in this process.
add_executable(standby_bench standby_bench.cpp)
target_link_libraries(standby_bench PRIVATE lumora_view lumora_board_writer lumora_platform kt410sim_common qm720mul
                                            benchmark::benchmark)
target_compile_definitions(standby_bench PRIVATE
  KT410_BOARDD_PATH="$<TARGET_FILE:kt410-boardd>" LUMORA2_PATH="$<TARGET_FILE:lumora2>")
add_dependencies(standby_bench kt410-boardd lumora2)
lumora_warnings(standby_bench)
