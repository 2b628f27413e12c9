#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fuzzers need (only the missing ones).
# libbz2, liblzma and libzstd decode the entries packed with bzip2, LZMA, xz and zstd.
# dpkg-dev and file let cpack declare the package's dependencies (Package.* test).
# The collection database goes through Qt's ODBC driver (libqt6sql6-odbc) and unixODBC: the
# SQLite3 ODBC driver serves the default database file, the PostgreSQL one a shared server, and the
# PostgreSQL server itself is started by the database tests on a loopback port.
# qt6-charts-dev draws the Collection view's bar chart (the window only); its CMake files
# need the OpenGL module's (libqt6opengl6-dev), which Debian does not pull in.
# The last line serves scripts/screenshot.sh: an X server without a screen, a window manager,
# keys and clicks sent to the window, and its picture taken as a PNG.
set -euo pipefail
packages=(build-essential cmake ninja-build ccache pkg-config clang-format
          qt6-base-dev qt6-charts-dev libqt6opengl6-dev libzip-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev libgtest-dev libgmock-dev
          clang libclang-rt-14-dev unzip
          dpkg-dev file
          libqt6sql6-odbc unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql postgresql
          xvfb xauth openbox xdotool x11-utils x11-apps netpbm python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
