#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, where missing.
set -euo pipefail
packages=(g++ cmake make python3 libgtest-dev libbenchmark-dev faketime dosbox ncal python3-dateutil valgrind
          clang libclang-rt-14-dev tzdata groff mandoc lintian dpkg-dev qemu-system-x86 mtools)
# temporax.exe and its test: the cross compiler and a headless Wine, whose
# recommended packages (fonts, graphics and sound drivers) a console program
# does not need.
lean_packages=(g++-mingw-w64-x86-64 wine64)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
install() {
  local missing=()
  for p in "${@:2}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  # shellcheck disable=SC2086
  $SUDO apt-get install -y $1 "${missing[@]}" || { $SUDO apt-get update && $SUDO apt-get install -y $1 "${missing[@]}"; }
}
install "" "${packages[@]}"
install --no-install-recommends "${lean_packages[@]}"
