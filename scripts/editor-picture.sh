#!/usr/bin/env bash
# Renders the editor as a new instance opens it, at 1180 x 720, into docs/editor.png (the
# picture the README shows), headless. Run it again whenever the editor's look changes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [[ ! -f "$NIMBREL_BUILD_DIR/build.ninja" ]]; then
    configure_build "$NIMBREL_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
fi
build_targets "$NIMBREL_BUILD_DIR" nimbrel-editor-picture

# The processor reads and writes the user's presets folder: give it a throw-away HOME.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$NIMBREL_ROOT/docs"
HOME="$home" "$NIMBREL_BUILD_DIR/tools/nimbrel-editor-picture" "$NIMBREL_ROOT/docs/editor.png"
