#!/bin/sh
# Two renders of the demo chord through the module, each in a process of its own with the fixed
# start-up clock, must be equal sample for sample (the Windows module is held to the same
# render): fixed-clock-renders-alike.sh HOST BUNDLE OUT_DIR
set -u
host=$1 bundle=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
export NIMBREL_FIXED_CLOCK=1

for run in 1 2; do
    sh "$here/run-with-temp-home.sh" "$host" render "$bundle" --out "$out/fixed-clock-$run.wav" \
        --seconds 2 --sr 48000 --block 512 || exit 1
done

"$host" compare "$out/fixed-clock-1.wav" "$out/fixed-clock-2.wav" --tolerance 0
