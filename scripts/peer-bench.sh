#!/bin/bash
# The built module against the peer pad through the shared peer bench (built outside this
# project: see its README), one paired run (A B A B in one process) per voice count and SIMD
# path, the render thread pinned to one core. Prints a Markdown table of real-time factors
# (render-thread CPU seconds in processBlock per second of audio, median over the repeats) and
# Nimbrel's cost over the peer's; the raw lines go to the log. Not part of CI.
#   scripts/peer-bench.sh PEERBENCH [BUNDLE] [LOG]
# PEERBENCH may also come from the environment variable of that name.
# Environment: PEER_BENCH_VOICES ("1 8 16 32"), PEER_BENCH_PATHS ("default avx2": default is the
# path the machine picks, the others are NIMBREL_SIMD values), PEER_BENCH_CPU (7),
# PEER_BENCH_REPEATS (5), PEER_BENCH_BLOCK (512), PEER_BENCH_SECONDS (10), PEER_BENCH_TAIL (2).
# Needs Debian's zynaddsubfx-lv2.
set -eu
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pb="${1:-${PEERBENCH:-}}"
[[ -n "$pb" && -x "$pb" ]] || { echo "usage: $0 PEERBENCH-BINARY [BUNDLE] [LOG]" >&2; exit 1; }
bundle="${2:-$root/build/Nimbrel_artefacts/Release/VST3/Nimbrel.vst3}"
log="${3:-peer-bench.log}"
voices="${PEER_BENCH_VOICES:-1 8 16 32}"
paths="${PEER_BENCH_PATHS:-default avx2}"
cpu="${PEER_BENCH_CPU:-7}"
repeats="${PEER_BENCH_REPEATS:-5}"
block="${PEER_BENCH_BLOCK:-512}"
seconds="${PEER_BENCH_SECONDS:-10}"
tail_seconds="${PEER_BENCH_TAIL:-2}"
peer=http://zynaddsubfx.sourceforge.net
program="Pads: 0065-Soft Pad"

[[ -d "$bundle" ]] || { echo "no module at $bundle: build it first" >&2; exit 1; }

states="$(mktemp -d)"
trap 'rm -rf "$states"' EXIT

# The peer's part plays at most 15 keys as shipped: its saved state, with the limit raised to 60.
"$pb" state "$peer" --program-match "$program" --out "$states/peer.state" --quiet 2>/dev/null
sed -i 's/key_limit" value="15"/key_limit" value="60"/' "$states/peer.state"
grep -q 'key_limit" value="60"' "$states/peer.state" || { echo "the peer's key limit was not found" >&2; exit 1; }

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }

: > "$log"
echo "48 kHz, $block-sample blocks, $seconds s held + $tail_seconds s tail, $repeats repeats, render thread on core $cpu"
echo
echo "| voices | path | Nimbrel rtf | peer rtf | Nimbrel / peer | per-repeat median |"
echo "|---:|---|---:|---:|---:|---:|"

for n in $voices; do
    for path in $paths; do
        environment=()
        [[ "$path" == default ]] || environment=("NIMBREL_SIMD=$path")
        output=$(env "${environment[@]}" "$pb" pair "$bundle" "$peer" --program-match-b "$program" \
            --state-b "$states/peer.state" --sr 48000 --block "$block" --voices "$n" --seconds "$seconds" \
            --tail "$tail_seconds" --repeats "$repeats" --cpu "$cpu" --quiet) || output="FAILED"
        printf '%s\n' "voices=$n path=$path" "$output" >> "$log"
        line=$(grep '^pair ' <<<"$output" || true)
        a=$(field rtf_med_A "$line")
        b=$(field rtf_med_B "$line")
        per_repeat=$(field ratio_B_over_A_per_repeat_med "$line")
        if [[ -z "$a" || -z "$b" ]]; then
            echo "| $n | $path | failed | | | |"
            continue
        fi
        ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2fx", a / b }')
        repeat_ratio=$(awk -v r="$per_repeat" 'BEGIN { if (r > 0) printf "%.2fx", 1 / r }')
        echo "| $n | $path | $a | $b | $ratio | $repeat_ratio |"
    done
done
