# Benchmarks of the camera work: taking one 1920 x 1080 frame, as a ratio to a memcpy of its bytes;
# a GenICam frame's way from arrival to board write against a V4L2 one's; resident memory over
# 10,000 signals served from the simulated GigE Vision camera.
add_executable(camera_bench camera_bench.cpp)
target_link_libraries(camera_bench PRIVATE lumora_camera benchmark::benchmark)
lumora_warnings(camera_bench)
