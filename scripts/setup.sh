#!/usr/bin/env bash
# Shared set-up for ./play and ./test: install missing Debian packages, then configure and build.
# Sourced, not run: the caller sets IRONWING_BUILD_TYPE and IRONWING_BUILD_DIR first.
set -euo pipefail

IRONWING_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libbullet-dev libopenal-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  nlohmann-json3-dev libglm-dev libstb-dev libspdlog-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  fonts-dejavu-core fonts-lato fonts-bebas-neue xdg-utils
  clang libclang-rt-14-dev
)

ironwing_install_packages() {
  local missing=()
  for p in "${IRONWING_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "error: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# IRONWING_JOBS caps the build and test jobs (several builds sharing one machine).
ironwing_jobs() {
  local n
  n=${IRONWING_JOBS:-$(nproc 2>/dev/null || echo 2)}
  echo "$n"
}

# ironwing_cpu_seconds: sets IRONWING_CPU to the processor seconds used so far by this shell's
# finished child processes (`times` is a builtin: called here, not in a $(...) subshell, it sees them).
ironwing_cpu_seconds() {
  local f
  f=$(mktemp)
  times >"$f"
  IRONWING_CPU=$(awk 'NR == 2 { s = 0; for (i = 1; i <= 2; i++) { split($i, a, "m"); sub("s", "", a[2]); s += a[1] * 60 + a[2] } print s }' "$f")
  rm -f "$f"
}

# ironwing_phase NAME COMMAND...: runs COMMAND and says how long it took, in real and in processor
# time (all its processes), so a slow phase shows in any log.
ironwing_phase() {
  local name=$1 t0=$SECONDS c0 rc=0
  shift
  ironwing_cpu_seconds
  c0=$IRONWING_CPU
  "$@" || rc=$?
  ironwing_cpu_seconds
  awk -v n="$name" -v w=$((SECONDS - t0)) -v a="$c0" -v b="$IRONWING_CPU" \
    'BEGIN { printf "time: %-14s %5d s real, %6.0f s processor\n", n, w, b - a }' >&2
  return $rc
}

# ironwing_build DIR TYPE [extra cmake args...]
ironwing_build() {
  local dir=$1 type=$2
  shift 2
  cmake -S "$IRONWING_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" -j "$(ironwing_jobs)"
}
