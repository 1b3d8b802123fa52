# Tests of the camera source.
