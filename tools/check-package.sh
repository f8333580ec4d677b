#!/usr/bin/env bash
# Checks how drillpad installs: lints the manual page, installs the build into a scratch prefix
# and looks the page up there, builds the Debian package with CPack and checks its files, its
# control fields and the program inside it.
#
#   tools/check-package.sh [--apt-install] [BUILD_DIR]
#
# BUILD_DIR (default build/default) must hold a finished build. With --apt-install the package is
# also installed with apt-get, tried, and removed again; that changes the machine, so it is left
# out of the test run and is meant for a maintainer's machine.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_install=false
if [[ "${1:-}" == --apt-install ]]; then
  apt_install=true
  shift
fi
build_dir="$(realpath "${1:-build/default}")"
page=man/drillpad.1

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...: one pass or failure
  local description="$1"
  shift
  local output
  if output="$("$@" 2>&1)"; then
    passed=$((passed + 1))
    echo "ok - $description"
  else
    failed=$((failed + 1))
    echo "FAIL - $description"
    [[ -n "$output" ]] && sed 's/^/    /' <<<"$output"
  fi
  return 0
}
silent() {  # silent COMMAND...: succeeds when COMMAND succeeds and writes nothing at all
  local output
  output="$("$@" 2>&1)" || { printf '%s\n' "$output"; return 1; }
  [[ -z "$output" ]] || { printf '%s\n' "$output"; return 1; }
}
equal() {  # equal EXPECTED ACTUAL
  [[ "$1" == "$2" ]] || { printf 'expected: %s\n  actual: %s\n' "$1" "$2"; return 1; }
}
matches() {  # matches REGEX TEXT
  [[ "$2" =~ $1 ]] || { printf 'expected to match: %s\n  actual: %s\n' "$1" "$2"; return 1; }
}
lacks() {  # lacks REGEX TEXT
  ! [[ "$2" =~ $1 ]] || { printf 'expected no match for: %s\n  actual: %s\n' "$1" "$2"; return 1; }
}
no_line_matches() {  # no_line_matches REGEX FILE
  local found
  if found="$(grep -n -- "$1" "$2")"; then
    printf '%s\n' "$found"
    return 1
  fi
}
shows_usage() {  # shows_usage PROGRAM: the usage text and exit status 2 for an argument of 6
  local output status=0
  output="$("$1" 6)" || status=$?
  equal 2 "$status" && matches $'^Usage:  DRILLPAD t\r\n' "$output"
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The manual page source.
check "groff reads $page without a warning" silent groff -man -Tutf8 -ww -z "$page"
check "mandoc lints $page clean" silent mandoc -Tlint -W style "$page"
check "$page has no blank line (roff turns it into stray space)" \
  no_line_matches '^[[:space:]]*$' "$page"
check "the NAME line of $page is one whatis(1) can index" \
  equal "$page: \"drillpad - print an arithmetic drill sheet with its answer key\"" \
  "$(lexgrog "$page" 2>&1)"

# cmake --install into a scratch prefix.
prefix="$scratch/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
check "cmake --install puts the program in bin/" test -x "$prefix/bin/drillpad"
check "the installed program writes the usage text" shows_usage "$prefix/bin/drillpad"
check "cmake --install puts the page in share/man/man1/" cmp "$page" "$prefix/share/man/man1/drillpad.1"
check "man finds the installed page" \
  equal "$prefix/share/man/man1/drillpad.1" "$(MANPATH="$prefix/share/man" man -w drillpad 2>&1)"
check "man shows the installed page" \
  matches 'DRILLPAD_PRINTER' "$(MANPATH="$prefix/share/man" MANPAGER=cat man drillpad 2>&1)"

# The Debian package.
rm -f "$build_dir"/drillpad_*.deb
(cd "$build_dir" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
debs=("$build_dir"/drillpad_*.deb)
check "cpack -G DEB builds one package" equal 1 "${#debs[@]}"
deb="${debs[0]}"
field() { dpkg-deb -f "$deb" "$1"; }
project_version="$(sed -nE 's/^project\(drillpad VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)"
architecture="$(dpkg --print-architecture)"

check "Package is drillpad" equal drillpad "$(field Package)"
check "Version is the project's version" equal "$project_version" "$(field Version)"
check "Architecture is this machine's" equal "$architecture" "$(field Architecture)"
check "the file name is package_version_architecture.deb" \
  equal "drillpad_${project_version}_${architecture}.deb" "$(basename "$deb")"
check "Section is utils" equal utils "$(field Section)"
check "Maintainer is a name and an address" matches '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' "$(field Maintainer)"
check "Description has a summary and a long text" \
  matches $'^[a-z][^\n]{0,78}\n [^\n]{1,79}' "$(field Description)"
depends="$(field Depends)"
check "Depends names the C library the program links" matches '(^|, )libc6 \(>= [0-9.]+\)' "$depends"
check "Depends leaves out the C++ run time, which is linked in" lacks 'libstdc\+\+|libgcc' "$depends"
check "Depends leaves out the spooler library" lacks 'cups' "$depends"
check "Suggests the spooler library" equal libcups2 "$(field Suggests)"

contents="$(dpkg-deb -c "$deb")"
files="$(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sort)"
check "the package holds the program and its compressed page, nothing else" \
  equal $'./usr/bin/drillpad\n./usr/share/man/man1/drillpad.1.gz' "$files"
check "the program is root's and executable by all" \
  matches '(^|'$'\n'')-rwxr-xr-x root/root [^'$'\n'']* \./usr/bin/drillpad('$'\n''|$)' "$contents"

unpacked="$scratch/unpacked"
dpkg-deb -x "$deb" "$unpacked"
check "the packaged program writes the usage text" shows_usage "$unpacked/usr/bin/drillpad"
sections="$(readelf -S "$unpacked/usr/bin/drillpad")"
check "the packaged program is stripped" \
  eval 'matches "\.text" "$sections" && lacks "\.debug_info|\.symtab" "$sections"'
needed="$(readelf -d "$unpacked/usr/bin/drillpad" | grep NEEDED)"
check "the packaged program does not link the spooler library" \
  eval 'matches "libc\.so" "$needed" && lacks "cups" "$needed"'
check "the packaged page is the source page, gzipped" \
  cmp "$page" <(gzip -dc "$unpacked/usr/share/man/man1/drillpad.1.gz")

# Installing the package on this machine, on request.
installed_status() { dpkg-query -W -f='${Status}' drillpad 2>/dev/null || true; }
if $apt_install; then
  if [[ "$(installed_status)" == "install ok installed" ]]; then
    echo "drillpad is already installed here; not touching it" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  check "apt-get installs the package" apt-get install -y "$deb"
  check "the installed program is /usr/bin/drillpad" equal /usr/bin/drillpad "$(command -v drillpad)"
  check "the installed program writes the usage text" shows_usage drillpad
  check "man finds the installed page" equal /usr/share/man/man1/drillpad.1.gz "$(man -w drillpad 2>&1)"
  check "man shows the installed page" matches 'DRILLPAD_PRINTER' "$(MANPAGER=cat man drillpad 2>&1)"
  check "apt-get removes the package" apt-get remove -y drillpad
  check "the program and its page are gone" \
    eval '! test -e /usr/bin/drillpad && ! test -e /usr/share/man/man1/drillpad.1.gz'
fi

echo "package: $passed passed, $failed failed"
((failed == 0))
