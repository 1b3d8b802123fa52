# The Debian package, made by CPack from the install rules:
#   cmake --build build --target package     (or: cd build && cpack)
# gives build/lumora2_<version>-1_<arch>.deb. Its dependencies are taken from the shared
# libraries the programs link (dpkg-shlibdeps). scripts/check-package.sh builds and checks it.
set(CPACK_PACKAGE_NAME lumora2)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumora2")
set(CPACK_PACKAGE_CONTACT "Lumora2 maintainers <maintainers@users.noreply.c-seed-f9a3ef9a.example>"
    CACHE STRING "Maintainer named in the package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video input of a KT410 image-processing board")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Lumora2 shows pictures from a movie file, an image list file, a folder of pictures or a "
    "camera, and in video input stand-by mode writes the current picture into the board image "
    "that each task signal of the board names. It comes with a board emulator (kt410-boardd, "
    "the board libraries and kt410-board), so no board is needed, with lumora2-host and the C "
    "library liblumora2_host for host programs, and with lumora2-inspect.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's own libraries get a shlibs file (and ldconfig triggers), so programs built
# against them depend on this package.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The toolkit's own texts (file dialogs, message box buttons) in Japanese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# Extra picture formats for the decoder route, and a Japanese font for the user interface.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, fonts-noto-cjk")

# `cmake --build build --target package_source`: the sources without Git data or build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build[^/]*/" "/out/")

include(CPack)
