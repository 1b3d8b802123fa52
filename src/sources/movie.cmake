# Filled by the movie source.
