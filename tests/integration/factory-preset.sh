#!/bin/sh
# Writes factory preset INDEX, as tests/data/factory-presets.txt records it, as a preset file
# (the plug-in's own format: one element whose attributes are the record's settings):
# factory-preset.sh PRESETS_TXT INDEX OUT.qvpreset
set -eu
awk -v index_wanted="$2" '
    BEGIN { printf "<NIMBREL_PRESET" }
    $1 == index_wanted {
        key = $2
        $1 = ""; $2 = ""; sub(/^  /, "")
        gsub(/&/, "\\&amp;"); gsub(/"/, "\\&quot;"); gsub(/</, "\\&lt;")
        printf " %s=\"%s\"", key, $0
        found = 1
    }
    END { print "/>"; if (! found) exit 1 }' "$1" > "$3"
