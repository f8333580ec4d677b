#!/usr/bin/env bash
# Installs what building and testing drillpad needs on Debian 12, where it is missing.
# Extra packages that parts of the test suite need are listed in tools/packages.txt.
# Run as root, or as a user who may use sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-tidy clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  faketime libfaketime python3 util-linux
)
extra_file="$(dirname "$0")/packages.txt"
if [[ -f "$extra_file" ]]; then
  while read -r name _; do
    [[ -n "$name" && "$name" != \#* ]] && packages+=("$name")
  done <"$extra_file"
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
