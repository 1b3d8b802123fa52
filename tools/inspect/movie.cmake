# lumora2-inspect subcommands of the movie source.
