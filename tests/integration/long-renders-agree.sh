#!/bin/sh
# One long render of a factory preset through the module on every SIMD path the machine runs,
# each in a process of its own (the path is chosen once per process) with the fixed start-up
# clock; every path must stay within 1e-5 of the scalar path, sample for sample:
# long-renders-agree.sh HOST BUNDLE ENGINE_TESTS PRESETS_TXT PRESET OUT_DIR NAME [render arguments...]
set -u
host=$1 bundle=$2 engine_tests=$3 presets=$4 preset=$5 out=$6 name=$7
shift 7
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
export NIMBREL_FIXED_CLOCK=1
sh "$here/factory-preset.sh" "$presets" "$preset" "$out/$name.qvpreset" || exit 1

# The emulated widths live in the test programs only, not in the module.
paths=$("$engine_tests" --list-simd-paths | grep -v '^emulated') || exit 1
pids=""
for path in $paths; do
    NIMBREL_SIMD=$path sh "$here/run-with-temp-home.sh" "$host" render "$bundle" --out "$out/$name-$path.wav" \
        --preset "$out/$name.qvpreset" "$@" > "$out/$name-$path.log" 2>&1 &
    pids="$pids $!"
done

status=0
for pid in $pids; do
    wait "$pid" || status=1
done
if [ $status -ne 0 ]; then
    cat "$out/$name"-*.log
    exit 1
fi

for path in $paths; do
    [ "$path" = scalar ] && continue
    echo "$name, $path against scalar:"
    "$host" compare "$out/$name-scalar.wav" "$out/$name-$path.wav" --tolerance 1e-5 || status=1
done
exit $status
