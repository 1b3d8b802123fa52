#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Lumora2 needs.
# Idempotent and non-interactive: packages already present are left alone.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev clang-format ccache
  # window toolkit (widgets, test), extra image formats for the decoder route, and the
  # toolkit's own texts (file dialogs, Yes/No) in the user interface's language
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev qt6-translations-l10n
  # movies and cameras
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  # GenICam cameras (GigE Vision, USB3 Vision) through Aravis; its pkg-config file asks for
  # libusb's; aravis-tools brings the simulated GigE Vision camera the end-to-end test runs
  libaravis-dev libusb-1.0-0-dev aravis-tools
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the served-picture journal and the status request (JSON)
  nlohmann-json3-dev
  # screenshots under a virtual display, the window driven there (xdotool: the window bench),
  # and a Japanese font for the user interface
  xvfb xauth x11-utils imagemagick xdotool fonts-noto-cjk
  # the package and its checks: manual pages, CPack's DEB (dpkg-shlibdeps, file), the desktop
  # entry's validator, man to render the pages
  scdoc dpkg-dev file desktop-file-utils man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
