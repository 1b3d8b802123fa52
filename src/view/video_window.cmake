# The video window the movie and camera sources show their frames in.
add_library(lumora_video_window STATIC video_window.cpp)
target_include_directories(lumora_video_window PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lumora_video_window PUBLIC lumora_video_common Qt6::Widgets)
lumora_warnings(lumora_video_window)
