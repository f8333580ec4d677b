#!/usr/bin/env bash
# Runs drillpad's benchmarks: builds the `bench` preset, runs the micro-benchmarks, then measures
# the whole program against the least a process can do for the same job, and prints ratios.
#
#   bench/run.sh [--quick] [--no-micro] [--no-process] [--program PATH]
#
#   --quick         fewer runs (a rough look, not numbers for the README)
#   --no-micro      skip the Google Benchmark micro-benchmarks
#   --no-process    skip the whole-process comparison
#   --program PATH  compare another build of drillpad instead of build/bench/drillpad
#
# The whole-process comparison, each pair measured side by side with hyperfine in many short
# rounds, so that what else the machine is doing falls on both sides alike:
#   sheet:  `drillpad 5` printing to DRILLPAD_PRINTER=file:PATH, against a C program that writes
#           the same 3,363 bytes to a file with one write(2) each;
#   usage:  `drillpad` without an argument, standard output on /dev/null, against a C program that
#           writes the usage text with one write(2) per byte, as the console does.
# For each pair: the wall-time ratio (the median over the rounds of each round's ratio of median
# times, with the middle half of the round ratios), the ratio of instruction counts (callgrind;
# they repeat exactly from run to run) and the difference of peak resident memory (/usr/bin/time).
# Exits with status 1 when a target is missed: time within 1.2 times, memory within 1 MiB.
set -euo pipefail

cd "$(dirname "$0")/.."

rounds=20
runs_sheet=30
runs_usage=150
warmup=5
micro=1
process=1
program=
while (($# > 0)); do
  case "$1" in
    --quick) rounds=4 runs_sheet=20 runs_usage=60 warmup=3 ;;
    --no-micro) micro=0 ;;
    --no-process) process=0 ;;
    --program)
      program=$(realpath "${2:?--program needs a path}")
      shift
      ;;
    *)
      echo "usage: bench/run.sh [--quick] [--no-micro] [--no-process] [--program PATH]" >&2
      exit 2
      ;;
  esac
  shift
done

# --- what the benchmarks need, installed where missing (Debian)
packages=(cmake ninja-build g++ libbenchmark-dev hyperfine time valgrind python3)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  as_root=()
  [[ $(id -u) -ne 0 ]] && as_root=(sudo)
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

build=$PWD/build/bench
drillpad=${program:-$build/drillpad}
sheet_baseline=$build/bench/baseline_sheet_writer
usage_baseline=$build/bench/baseline_usage_writer

if ((micro)); then
  echo "== micro-benchmarks"
  "$build/bench/drillpad_micro"
  echo
fi

if ((!process)); then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export DRILLPAD_PRINTER=file:$work/drillpad.prn

# --- both sides of each pair must do the same job before their times mean anything
status=0
"$drillpad" 5 >/dev/null || status=$?
"$sheet_baseline" "$work/baseline.prn"
if ((status != 0)) || [[ $(wc -c <"$work/drillpad.prn") -ne 3363 ]] ||
  ! cmp -s "$work/baseline.prn" tests/e2e/fixtures/kind5-1605.prn; then
  echo "the sheet runs did not both print 3,363 bytes (drillpad status $status)" >&2
  exit 1
fi
"$drillpad" >"$work/usage-drillpad.txt" || true
"$usage_baseline" >"$work/usage-baseline.txt" || true
if ! cmp -s "$work/usage-drillpad.txt" "$work/usage-baseline.txt"; then
  echo "the usage runs did not write the same text" >&2
  exit 1
fi

# --- wall time: hyperfine without a shell, standard output on /dev/null, in alternating rounds
measure_time() {  # name round runs command baseline-command
  hyperfine --shell=none --ignore-failure --style=none --warmup "$warmup" --runs "$3" \
    --export-json "$work/$1-$2.json" "$4" "$5" >/dev/null 2>&1
}

# --- instruction counts: callgrind, every instruction from the first one in the dynamic loader
instructions() {  # command...
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# --- peak resident memory: the largest maximum resident set size of 20 runs, in KiB
peak_memory() {  # command...
  local i kib peak=0
  for ((i = 0; i < 20; i++)); do
    /usr/bin/time -o "$work/time.txt" -f '%M' "$@" >/dev/null 2>&1 || true
    kib=$(tail -n 1 "$work/time.txt")
    ((kib > peak)) && peak=$kib
  done
  echo "$peak"
}

shared_libraries() {  # program
  ldd "$1" | awk '$1 !~ /^(linux-vdso|\/)/ { printf " %s", $1 }'
}
echo "== shared libraries: drillpad$(shared_libraries "$drillpad"); baselines$(shared_libraries "$sheet_baseline")"
echo "== whole process ($rounds rounds of $runs_sheet sheet runs and $runs_usage usage runs a side)"
for ((round = 1; round <= rounds; round++)); do
  measure_time sheet "$round" "$runs_sheet" "$drillpad 5" "$sheet_baseline $work/baseline.prn"
  measure_time usage "$round" "$runs_usage" "$drillpad" "$usage_baseline"
done

{
  echo "sheet_instructions $(instructions "$drillpad" 5) $(instructions "$sheet_baseline" "$work/baseline.prn")"
  echo "usage_instructions $(instructions "$drillpad") $(instructions "$usage_baseline")"
  echo "sheet_memory $(peak_memory "$drillpad" 5) $(peak_memory "$sheet_baseline" "$work/baseline.prn")"
  echo "usage_memory $(peak_memory "$drillpad") $(peak_memory "$usage_baseline")"
} >"$work/counts.txt"

python3 - "$work" "$rounds" <<'EOF'
import json, statistics, sys

work, rounds = sys.argv[1], int(sys.argv[2])
counts = {}
for line in open(f"{work}/counts.txt"):
    key, program, baseline = line.split()
    counts[key] = (int(program), int(baseline))

def round_ratios(name):
    ratios = []
    for r in range(1, rounds + 1):
        program, baseline = json.load(open(f"{work}/{name}-{r}.json"))["results"]
        ratios.append(statistics.median(program["times"]) / statistics.median(baseline["times"]))
    return sorted(ratios)

missed = False
def verdict(ok):
    global missed
    missed |= not ok
    return "met" if ok else "MISSED"

print(f"{'':8}{'time':>8}{'(middle half)':>16}{'instructions':>15}{'peak memory':>28}")
for name, label in (("sheet", "drillpad 5 / sheet writer"), ("usage", "drillpad / usage writer")):
    ratios = round_ratios(name)
    quartiles = statistics.quantiles(ratios, n=4)
    time = statistics.median(ratios)
    ins = counts[f"{name}_instructions"]
    mem = counts[f"{name}_memory"]
    extra = mem[0] - mem[1]
    print(f"{name:8}{time:>7.2f}x{quartiles[0]:>9.2f}-{quartiles[2]:.2f}x{ins[0] / ins[1]:>14.2f}x"
          f"{extra:>+14d} KiB ({mem[0]} / {mem[1]})")
    print(f"{'':8}time {verdict(time <= 1.2)} (target 1.2x), "
          f"memory {verdict(extra <= 1024)} (target +1024 KiB)   [{label}]")
sys.exit(1 if missed else 0)
EOF
