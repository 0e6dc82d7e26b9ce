#!/usr/bin/env bash
# Measures what the plug-in's window costs while it is open and left alone: the host bench
# loads the Release module, opens its window on a virtual X server and prints the host
# process's CPU share with the window open minus closed, over alternating rounds, at 1180 x 720
# and at 2360 x 1440 (or at the sizes given, WIDTHxHEIGHT). A measurement, not a test: the
# figures depend on the machine and on what else runs on it; pin it to a core of its own with
# taskset where others work, e.g. `taskset -c 7 scripts/editor-cpu-share.sh`.
# NIMBREL_CPU_ROUNDS (6) and NIMBREL_CPU_SECONDS (4) set the rounds and their length.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [[ ! -f "$NIMBREL_BUILD_DIR/build.ninja" ]]; then
    configure_build "$NIMBREL_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
fi
build_targets "$NIMBREL_BUILD_DIR" Nimbrel_VST3 nimbrel-host

bundle="$NIMBREL_BUILD_DIR/Nimbrel_artefacts/Release/VST3/Nimbrel.vst3"
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1180x720 2360x1440)

# The module reads and writes the user's presets folder: give it a throw-away HOME.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

for size in "${sizes[@]}"; do
    log "The window at $size"
    HOME="$home" xvfb-run -a -s "-screen 0 2560x1600x24" "$NIMBREL_BUILD_DIR/tools/nimbrel-host" editor-cpu \
        "$bundle" --size "$size" --rounds "${NIMBREL_CPU_ROUNDS:-6}" --seconds "${NIMBREL_CPU_SECONDS:-4}"
done
