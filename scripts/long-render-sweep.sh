#!/bin/bash
# Every factory preset through the module in the normal and the Orvast mode, on each SIMD path
# against the scalar path (fixed start-up clock, the demo chord): prints each render's largest
# difference and how many exceed 1e-5 and 1e-4. Not part of CI; it takes a few minutes.
#   scripts/long-render-sweep.sh [BUNDLE] [OUT_DIR]
# Environment: NIMBREL_SWEEP_SECONDS (4), NIMBREL_SWEEP_PATHS ("sse2 avx2"),
# NIMBREL_SWEEP_PRESETS (0 to 98), NIMBREL_JOBS (parallel renders, 3).
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
host="${NIMBREL_HOST:-$root/build/tools/nimbrel-host}"
bundle="${1:-$root/build/Nimbrel_artefacts/Release/VST3/Nimbrel.vst3}"
out="${2:-$root/build/long-render-sweep}"
seconds="${NIMBREL_SWEEP_SECONDS:-4}"
paths="${NIMBREL_SWEEP_PATHS:-sse2 avx2}"
presets="${NIMBREL_SWEEP_PRESETS:-$(seq 0 98)}"
jobs="${NIMBREL_JOBS:-3}"
mkdir -p "$out"
export NIMBREL_FIXED_CLOCK=1

render_one() { # preset mode path
    local name="p$1-$2"
    local mode_arguments=()
    [[ $2 == orvast ]] && mode_arguments=(--set orvastMode=1)
    [[ -f "$out/p$1.qvpreset" ]] || sh "$root/tests/integration/factory-preset.sh" \
        "$root/tests/data/factory-presets.txt" "$1" "$out/p$1.qvpreset"
    NIMBREL_SIMD=$3 sh "$root/tests/integration/run-with-temp-home.sh" "$host" render "$bundle" \
        --out "$out/$name-$3.wav" --seconds "$seconds" --preset "$out/p$1.qvpreset" "${mode_arguments[@]}" \
        > /dev/null || echo "render failed: $name $3" >&2
}
export -f render_one
export root host bundle out seconds

for preset in $presets; do sh "$root/tests/integration/factory-preset.sh" \
    "$root/tests/data/factory-presets.txt" "$preset" "$out/p$preset.qvpreset"; done
for preset in $presets; do
    for mode in normal orvast; do
        for path in scalar $paths; do echo "$preset $mode $path"; done
    done
done | xargs -P "$jobs" -n 3 bash -c 'render_one "$@"' _

for mode in normal orvast; do
    for path in $paths; do
        above5=0 above4=0 worst=0 worst_preset=-
        for preset in $presets; do
            name="p$preset-$mode"
            if [[ ! -f "$out/$name-scalar.wav" || ! -f "$out/$name-$path.wav" ]]; then
                echo "$mode $path preset $preset: a render is missing" >&2
                exit 1
            fi
            largest=$("$host" compare "$out/$name-scalar.wav" "$out/$name-$path.wav" --tolerance 1 \
                | sed -n 's/^Largest difference: \([^ ]*\) .*/\1/p')
            echo "$mode $path preset $preset: $largest"
            awk -v d="$largest" 'BEGIN { exit !(d > 1e-5) }' && above5=$((above5 + 1))
            awk -v d="$largest" 'BEGIN { exit !(d > 1e-4) }' && above4=$((above4 + 1))
            if awk -v d="$largest" -v w="$worst" 'BEGIN { exit !(d > w) }'; then worst=$largest worst_preset=$preset; fi
        done
        echo "SUMMARY $mode $path: $above5 above 1e-5, $above4 above 1e-4, largest $worst (preset $worst_preset)"
    done
done
