# Benchmarks of the pictures work.
