#!/bin/sh
# The demo render (eight seconds of the held chord at 48 kHz in blocks of 512) through the
# Windows module under Wine and through the Linux module, both with the fixed start-up clock:
# every sample must agree within 1e-5.
#   render-matches-linux.sh LINUX_HOST LINUX_BUNDLE WINE_TEMPLATE WINDOWS_HOST WINDOWS_BUNDLE OUT_DIR
set -u
linux_host=$1 linux_bundle=$2 wine_template=$3 windows_host=$4 windows_bundle=$5 out=$6
here=$(cd "$(dirname "$0")" && pwd)
settings="--seconds 8 --sr 48000 --block 512 --bits 32"
if [ ! -x "$linux_host" ] || [ ! -d "$linux_bundle" ]; then
    echo "no Linux build to compare with at $linux_host and $linux_bundle (scripts/test.sh builds it first)" >&2
    exit 1
fi
mkdir -p "$out"
rm -f "$out/linux.wav" "$out/windows.wav"

export NIMBREL_FIXED_CLOCK=1
# shellcheck disable=SC2086
sh "$here/../integration/run-with-temp-home.sh" "$linux_host" render "$linux_bundle" --out "$out/linux.wav" $settings \
    || { echo "the Linux render failed" >&2; exit 1; }
# shellcheck disable=SC2086
sh "$here/run-under-wine.sh" "$wine_template" "$windows_host" render "$windows_bundle" --out "$out/windows.wav" $settings \
    || { echo "the Windows render failed" >&2; exit 1; }

"$linux_host" compare "$out/linux.wav" "$out/windows.wav" --tolerance 1e-5
