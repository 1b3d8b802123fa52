# Filled by the camera source.
