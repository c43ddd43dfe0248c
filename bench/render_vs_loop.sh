#!/usr/bin/env bash
# Times `kxhost render` of the clock against the trivial loop that writes the same WAV file
# with libsndfile at the same block size, and prints the ratio of their medians.
#   render_vs_loop.sh KXHOST BPM_CLOCK TRIVIAL_LOOP [SECONDS] [BLOCK] [REPEATS]
set -euo pipefail
kxhost=$1 clock=$2 loop=$3
seconds=${4:-600} block=${5:-64} repeats=${6:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median of REPEATS wall-clock times of a command, in seconds.
median() {
  local times=()
  for ((i = 0; i < repeats; i++)); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((repeats + 1) / 2))p"
}

render=$(median "$kxhost" render "$clock" -o "$work/render" --seconds "$seconds" -b "$block" \
  --start-at 0 --no-picture -q)
trivial=$(median "$loop" "$work/loop.wav" "$seconds" "$block")
printf 'render of %s s at block %s: kxhost %.3f s, trivial WAV loop %.3f s, ratio %.2f (target 1.5)\n' \
  "$seconds" "$block" "$render" "$trivial" "$(awk -v a="$render" -v b="$trivial" 'BEGIN { print a / b }')"
