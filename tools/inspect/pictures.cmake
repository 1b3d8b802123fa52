# lumora2-inspect subcommands of the pictures source: list, folder, picture.
target_sources(lumora2-inspect PRIVATE inspect/pictures_command.cpp)
target_link_libraries(lumora2-inspect PRIVATE lumora_pictures)
