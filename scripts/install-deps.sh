#!/usr/bin/env bash
# Installs the Debian packages that are missing: by default only what the
# build needs (a C++20 g++ and musl-tools, whose C library the static
# temporax links, CMake, make and binutils, which link TEMPORAX.COM,
# and Python 3, which packs TEMPORAX.ZIP and writes the installed manual);
# with --test also everything the tests use (scripts/test.sh passes it).
#   scripts/install-deps.sh [--test]
set -euo pipefail
build_packages=(g++ musl-tools cmake make binutils python3)
test_packages=(python3-dateutil libgtest-dev libbenchmark-dev tzdata ncal valgrind strace
               clang libclang-rt-14-dev groff mandoc lintian dpkg-dev zip unzip
               dosbox qemu-system-x86 mtools)
# temporax.exe and its test: the cross compiler and a headless Wine, whose
# recommended packages (fonts, graphics and sound drivers) a console program
# does not need.
lean_test_packages=(g++-mingw-w64-x86-64 wine64)

tests=no
for arg in "$@"; do
  case "$arg" in
    --test) tests=yes ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
  esac
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
install() {
  local missing=()
  for p in "${@:2}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  # A fresh machine has no package lists yet: fetched once when the first
  # try fails.
  # shellcheck disable=SC2086
  $SUDO apt-get install -y $1 "${missing[@]}" || { $SUDO apt-get update && $SUDO apt-get install -y $1 "${missing[@]}"; }
}
# The build's own needs with no recommended packages: the first command of the
# README stays quick on a fresh machine.
install --no-install-recommends "${build_packages[@]}"
if [ "$tests" = yes ]; then
  install "" "${test_packages[@]}"
  install --no-install-recommends "${lean_test_packages[@]}"
fi
