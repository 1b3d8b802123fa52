# Tests of the camera source. They run on the built-in virtual cameras, so no camera is needed.
lumora_add_test(camera_tests
  SOURCES camera_tables_test.cpp camera_frames_test.cpp ds_function_cam_test.cpp
          v4l2_camera_test.cpp
  LIBS lumora_camera PkgConfig::FFMPEG)

# The video window, on the offscreen platform.
lumora_add_test(camera_window_tests SOURCES camera_video_window_test.cpp
  LIBS lumora_camera_window Qt6::Widgets)
