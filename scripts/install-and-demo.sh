#!/usr/bin/env bash
# Installs what is missing, builds the plug-in in Release, installs the bundle into ~/.vst3
# and renders a demo WAV through the installed module with the host bench.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages

log "Building the plug-in and the host bench (Release) in $NIMBREL_BUILD_DIR"
configure_build "$NIMBREL_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
build_targets "$NIMBREL_BUILD_DIR" Nimbrel_VST3 nimbrel-host

bundle="$NIMBREL_BUILD_DIR/Nimbrel_artefacts/Release/VST3/Nimbrel.vst3"
installed="$HOME/.vst3/Nimbrel.vst3"
log "Installing $installed"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$installed"

demo="$NIMBREL_BUILD_DIR/demo.wav"
log "Rendering $demo through the installed module"
"$NIMBREL_BUILD_DIR/tools/nimbrel-host" info "$installed" > "$NIMBREL_BUILD_DIR/demo-info.txt"
sed -n '1,10p' "$NIMBREL_BUILD_DIR/demo-info.txt"
"$NIMBREL_BUILD_DIR/tools/nimbrel-host" render "$installed" --out "$demo" --seconds 8 --sr 48000 --block 512

log "Done: the plug-in is in $installed and the demo is $demo"
