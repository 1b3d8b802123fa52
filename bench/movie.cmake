# Benchmarks of the movie work.
