# lumora_pictures: image list files, the folder source and picture decoding into frame bitmaps.
# UI-free; Qt Gui only for its image reader (no display needed).
add_library(lumora_pictures STATIC
  code_page.cpp
  image_list_file.cpp
  folder_source.cpp
  frame_bitmap.cpp
  bitmap_file_reader.cpp
  gif_palette.cpp
  image_decoder.cpp
)
target_include_directories(lumora_pictures PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lumora_pictures PUBLIC lumora_frames lumora_core Qt6::Gui)
lumora_warnings(lumora_pictures)
