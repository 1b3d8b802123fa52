# The camera source's video window (Qt widget).
add_library(lumora_camera_window STATIC camera_video_window.cpp)
target_include_directories(lumora_camera_window PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lumora_camera_window PUBLIC lumora_camera Qt6::Widgets)
set_target_properties(lumora_camera_window PROPERTIES AUTOMOC OFF)
lumora_warnings(lumora_camera_window)
