# lumora_camera: the camera source (V4L2 devices and the built-in virtual cameras).
add_library(lumora_camera STATIC
  camera_format_table.cpp
  camera_frame_converter.cpp
  camera_grabber.cpp
  camera_pixel_formats.cpp
  camera_system.cpp
  ds_function_cam.cpp
  subtype_name_table.cpp
  test_pattern.cpp
  v4l2_camera.cpp
  virtual_camera.cpp
)
target_include_directories(lumora_camera PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lumora_camera PUBLIC lumora_video_common lumora_ffmpeg_owners lumora_frames lumora_core
                                           lumora_resources
                                    PRIVATE PkgConfig::FFMPEG Threads::Threads)
lumora_warnings(lumora_camera)
