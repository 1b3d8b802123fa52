# Filled by the pictures source.
