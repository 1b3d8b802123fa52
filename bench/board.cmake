# Benchmarks of the board work.
