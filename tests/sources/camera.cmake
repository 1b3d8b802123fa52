# Tests of the camera source. They run on the built-in virtual cameras, so no camera is needed.
lumora_add_test(camera_tests
  SOURCES camera_tables_test.cpp camera_frames_test.cpp ds_function_cam_test.cpp
          v4l2_camera_test.cpp
  LIBS lumora_camera PkgConfig::FFMPEG)

# The video window, on the offscreen platform.
lumora_add_test(camera_window_tests SOURCES camera_video_window_test.cpp
  LIBS lumora_camera_window Qt6::Widgets)

# The board write end to end, once the board libraries and the emulator are part of the build.
if(TARGET lumora_board_writer AND TARGET kt410-boardd)
  lumora_add_test(camera_board_tests SOURCES camera_board_test.cpp
    LIBS lumora_board_writer lumora_camera Qt6::Gui)
  target_compile_definitions(camera_board_tests PRIVATE
    KT410_BOARDD_PATH="$<TARGET_FILE:kt410-boardd>" KT410_BOARD_PATH="$<TARGET_FILE:kt410-board>")
  add_dependencies(camera_board_tests kt410-boardd kt410-board)
endif()

# libFuzzer targets for what the camera source reads from outside (clang: -DLUMORA_FUZZ=ON).
if(LUMORA_FUZZ)
  target_compile_options(lumora_camera PRIVATE -fsanitize=fuzzer-no-link)
  foreach(target camera_frame_fuzz camera_setting_fuzz)
    add_executable(${target} ${target}.cpp)
    target_link_libraries(${target} PRIVATE lumora_camera)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    lumora_warnings(${target})
  endforeach()
endif()
