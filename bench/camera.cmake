# Benchmarks of the camera work.
