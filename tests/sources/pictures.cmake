# Tests of the pictures source: list files, folders, bitmap files and the image decoder.
lumora_add_test(pictures_tests
  SOURCES image_list_file_test.cpp folder_source_test.cpp bitmap_file_reader_test.cpp
          image_decoder_test.cpp
  LIBS lumora_pictures)

# lumora2-inspect on small fixtures: the output that scripts rely on.
set(PICTURE_FIXTURES ${PROJECT_SOURCE_DIR}/tests/fixtures/pictures)
add_test(NAME inspect_list_viewer
         COMMAND lumora2-inspect list ${PICTURE_FIXTURES}/japanese.lst)
set_tests_properties(inspect_list_viewer PROPERTIES PASS_REGULAR_EXPRESSION
  "^speed_ms=100\ncount=2\nentry\\[0\\]=C:\\\\\\\\画像\\\\\\\\ソフト.bmp\nopens\\[0\\]=/画像/ソフト.bmp\nentry\\[1\\]=/tmp/a.bmp\nopens\\[1\\]=/tmp/a.bmp\n$")
add_test(NAME inspect_list_editor
         COMMAND lumora2-inspect list --edit ${PICTURE_FIXTURES}/japanese.lst)
set_tests_properties(inspect_list_editor PROPERTIES PASS_REGULAR_EXPRESSION
  "^speed_text=0100\ncount=2\nentry\\[0\\]=C:\\\\画像\\\\ソフト.bmp\nentry\\[1\\]=/tmp/a.bmp\n$")
add_test(NAME inspect_list_damaged
         COMMAND lumora2-inspect list ${PICTURE_FIXTURES}/damaged.lst)
set_tests_properties(inspect_list_damaged PROPERTIES WILL_FAIL TRUE)
add_test(NAME inspect_list_damaged_message
         COMMAND lumora2-inspect list ${PICTURE_FIXTURES}/damaged.lst)
set_tests_properties(inspect_list_damaged_message PROPERTIES PASS_REGULAR_EXPRESSION
  "^message=137\ntext=lstファイルが破損しています\n$")
add_test(NAME inspect_picture
         COMMAND lumora2-inspect picture ${PICTURE_FIXTURES}/two_pixels.bmp)
set_tests_properties(inspect_picture PROPERTIES PASS_REGULAR_EXPRESSION
  "^route=bitmap\nwidth=2\nheight=1\nbits_per_pixel=24\nstride=8\npalette_size=0\nhas_alpha=0\nchecksum=[0-9a-f]+\n$")
add_test(NAME inspect_folder_missing COMMAND lumora2-inspect folder ${PICTURE_FIXTURES}/missing)
set_tests_properties(inspect_folder_missing PROPERTIES PASS_REGULAR_EXPRESSION
  "^message=201\ntext=フォルダの指定に誤りがあります\\(.*/missing\\)。\n$")
