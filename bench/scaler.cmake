# The list picture's scaling to the window: libswscale's area filter (what the view uses) against
# Qt's smooth scaling and the hand-written area stretch the view used before.
add_executable(scaler_bench scaler_bench.cpp)
target_link_libraries(scaler_bench PRIVATE lumora_view_widgets benchmark::benchmark)
lumora_warnings(scaler_bench)
