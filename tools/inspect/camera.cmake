# lumora2-inspect subcommands of the camera source.
