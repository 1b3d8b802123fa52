# Tests of the movie source.
