# Tests of the movie source, on small movies generated with the ffmpeg command-line tool.
find_program(LUMORA_FFMPEG_PROGRAM ffmpeg REQUIRED)
find_program(LUMORA_FFPROBE_PROGRAM ffprobe REQUIRED)
set(LUMORA_TEST_MOVIES_DIR ${CMAKE_CURRENT_BINARY_DIR}/movies)
add_custom_command(
  OUTPUT ${LUMORA_TEST_MOVIES_DIR}/mpeg4.avi
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/make_test_movies.sh ${LUMORA_FFMPEG_PROGRAM}
          ${LUMORA_TEST_MOVIES_DIR}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/make_test_movies.sh
  COMMENT "Generating the test movies")
add_custom_target(lumora_test_movies DEPENDS ${LUMORA_TEST_MOVIES_DIR}/mpeg4.avi)

function(lumora_movie_test name)
  lumora_add_test(${name} ${ARGN})
  add_dependencies(${name} lumora_test_movies)
  if(LUMORA_TSAN)
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tsan_ffmpeg_suppressions.cpp)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                             ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    LUMORA_TEST_MOVIES_DIR="${LUMORA_TEST_MOVIES_DIR}"
    LUMORA_FFMPEG="${LUMORA_FFMPEG_PROGRAM}"
    LUMORA_FFPROBE="${LUMORA_FFPROBE_PROGRAM}")
endfunction()

lumora_add_test(fit_rect_tests SOURCES fit_rect_test.cpp LIBS lumora_video_common)
lumora_movie_test(movie_tests SOURCES ds_function_test.cpp LIBS lumora_movie)
lumora_movie_test(movie_playback_tests SOURCES ds_function_playback_test.cpp LIBS lumora_movie)

lumora_movie_test(video_window_tests SOURCES video_window_test.cpp
                  LIBS lumora_video_window lumora_movie)

# A small program that plays a movie in the video window (used for screenshots).
add_executable(movie_window_demo movie_window_demo.cpp)
target_link_libraries(movie_window_demo PRIVATE lumora_video_window lumora_movie)
lumora_warnings(movie_window_demo)

lumora_movie_test(inspect_movie_tests SOURCES inspect_movie_test.cpp LIBS lumora_frames)
add_dependencies(inspect_movie_tests lumora2-inspect)
target_compile_definitions(inspect_movie_tests PRIVATE
  LUMORA_INSPECT="$<TARGET_FILE:lumora2-inspect>")

# Against the board emulator, once its libraries and programs are part of the build.
if(TARGET qm720mul AND TARGET kt410-boardd AND TARGET kt410-board)
  lumora_movie_test(movie_board_tests SOURCES movie_board_test.cpp
                    LIBS lumora_board_writer lumora_movie Qt6::Gui)
  target_include_directories(movie_board_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/board)
  target_compile_definitions(movie_board_tests PRIVATE
    KT410_BOARDD_PATH="$<TARGET_FILE:kt410-boardd>" KT410_BOARD_PATH="$<TARGET_FILE:kt410-board>")
  add_dependencies(movie_board_tests kt410-boardd kt410-board)
endif()
