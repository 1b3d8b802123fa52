# lumora2-inspect subcommands of the pictures source.
