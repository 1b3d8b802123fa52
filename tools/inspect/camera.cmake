# lumora2-inspect subcommands of the camera source.
target_sources(lumora2-inspect PRIVATE inspect/camera_command.cpp)
target_link_libraries(lumora2-inspect PRIVATE lumora_camera lumora_camera_window Qt6::Widgets)
