# The movie file source and the pieces it shares with the camera source.

# The frame formats a grabber can deliver and the fit of a video into an area (camera too).
add_library(lumora_video_common STATIC video_subtype_table.cpp fit_rect.cpp)
target_include_directories(lumora_video_common PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lumora_video_common PUBLIC lumora_frames lumora_resources lumora_core)
lumora_warnings(lumora_video_common)

add_library(lumora_movie STATIC movie_decoder.cpp frame_converter.cpp ds_function.cpp)
target_include_directories(lumora_movie PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lumora_movie PUBLIC lumora_video_common lumora_ffmpeg_owners lumora_frames lumora_core Qt6::Core
                                          PkgConfig::FFMPEG Threads::Threads)
lumora_warnings(lumora_movie)

# The board adapter needs the board library, which the board emulator provides.
if(TARGET qm720mul)
  add_library(lumora_board_writer STATIC qm_board_image_writer.cpp)
  target_include_directories(lumora_board_writer PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(lumora_board_writer PUBLIC qm720mul)
  lumora_warnings(lumora_board_writer)
endif()
