# lumora2-inspect movie: how the movie source sees a movie, and one frame as the board gets it.
target_sources(lumora2-inspect PRIVATE inspect/movie_command.cpp)
target_link_libraries(lumora2-inspect PRIVATE lumora_movie)
