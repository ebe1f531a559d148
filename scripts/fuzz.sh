#!/usr/bin/env bash
# Fuzzes every parser of the files the game reads: builds the libFuzzer targets of fuzz/ with
# clang into build/fuzz, seeds each corpus from the shipped files, runs every target for SECONDS
# (default 60) and prints, per target, the inputs tried and the crashes found. Exit 1 on a crash;
# the crashing input is kept as build/fuzz/crashes/<target>-crash-*.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
IRONWING_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$IRONWING_ROOT/scripts/setup.sh"
seconds=${1:-60}
out="$IRONWING_ROOT/build/fuzz"

cmake -S "$IRONWING_ROOT/fuzz" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ironwing_phase "fuzz build" cmake --build "$out" -j "$(ironwing_jobs)"

# Seeds: the shipped files of each kind (a corpus only grows: earlier finds are kept).
seed() {
  local target=$1
  shift
  mkdir -p "$out/corpus/$target"
  for f in "$@"; do
    [ -f "$f" ] && cp -n "$f" "$out/corpus/$target/$(echo "${f#"$IRONWING_ROOT"/}" | tr / _)"
  done
  return 0
}
shopt -s globstar nullglob
seed store "$IRONWING_ROOT"/fuzz/seeds/store/*
seed scene "$IRONWING_ROOT"/assets/scenes/**/*.json "$IRONWING_ROOT"/assets/prefabs/**/*.json
seed bindings "$IRONWING_ROOT"/assets/input/*.json
seed city "$IRONWING_ROOT"/assets/city/*.json
seed settings "$IRONWING_ROOT"/assets/settings.json
seed options "$IRONWING_ROOT"/fuzz/seeds/options/*
seed script "$IRONWING_ROOT"/tests/app/scripts/*.txt
seed replay "$IRONWING_ROOT"/fuzz/seeds/replay/*
mkdir -p "$out/crashes" "$out/logs"

run() {
  local target=$1
  # The largest shipped scene is about 140 KB; inputs may grow a little past the largest seed.
  "$out/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=262144 \
    -artifact_prefix="$out/crashes/$target-" -print_final_stats=1 "$out/corpus/$target" \
    >"$out/logs/$target.log" 2>&1
}

targets=(store scene bindings city settings options script replay)
pids=()
for t in "${targets[@]}"; do
  run "$t" &
  pids+=($!)
  # No more targets at once than build jobs are allowed.
  while [ "$(jobs -rp | wc -l)" -ge "$(ironwing_jobs)" ]; do wait -n || true; done
done
status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || true
  t=${targets[$i]}
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$t.log" | grep -o '[0-9]*$' || echo 0)
  crashes=$(ls "$out/crashes" | grep -c "^$t-" || true)
  echo "fuzz $t: ${runs:-0} inputs in $seconds s, $crashes crashes (corpus $(ls "$out/corpus/$t" | wc -l) files)"
  if [ "$crashes" -gt 0 ] || grep -q "ERROR: \(AddressSanitizer\|libFuzzer\|UndefinedBehaviorSanitizer\)\|runtime error:" "$out/logs/$t.log"; then
    echo "  see $out/logs/$t.log and $out/crashes/" >&2
    status=1
  fi
done
exit $status
