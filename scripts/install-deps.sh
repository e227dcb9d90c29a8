#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libwxgtk3.2-dev libexpat1-dev zlib1g-dev libminizip-dev libmspack-dev nlohmann-json3-dev
  libsqlite3-dev sqlite3
  libgtest-dev libinih-dev
  xvfb xauth
  # The faces the GUI tests name for the controls' fonts.
  fonts-dejavu-core
  # run-demo.sh without a display: its scripted user clicks and takes screenshots.
  xdotool imagemagick
  # The input tests with a window manager, and their own close requests.
  openbox libx11-dev
  # The clang build and the fuzz targets: libFuzzer and the sanitizers' runtimes, and the
  # symbolizer that puts source lines into their reports.
  clang libclang-rt-dev llvm
  # The linker of every build: it links the large sanitizer test programs several times faster.
  lld
  # A test about to reach its time limit has its threads' stacks written out (run-gtest.sh).
  gdb
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
