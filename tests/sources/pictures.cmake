# Tests of the pictures source: list files, folders, bitmap files and the image decoder.
lumora_add_test(pictures_tests
  SOURCES image_list_file_test.cpp folder_source_test.cpp bitmap_file_reader_test.cpp
          image_decoder_test.cpp
  LIBS lumora_pictures)
