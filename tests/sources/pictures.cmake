# Tests of the pictures source.
