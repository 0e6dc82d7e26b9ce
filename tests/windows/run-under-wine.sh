#!/bin/sh
# Runs a Windows program under Wine (the Windows tests' CTest emulator):
#   run-under-wine.sh TEMPLATE PROGRAM.exe [arguments...]
# Every run gets HOME at a fresh temporary folder and a Wine prefix of its own inside it, copied
# from TEMPLATE, which the first run makes. The module keeps its presets in the prefix's
# application data folder, so no run sees another's files, nor the real user's.
template=$1
shift

if [ ! -f "$template/system.reg" ]; then
    (
        flock 9
        if [ ! -f "$template/system.reg" ]; then
            rm -rf "$template.new" "$template.home"
            mkdir -p "$template.home"
            HOME="$template.home" WINEPREFIX="$template.new" WINEDEBUG=-all wineboot -i >/dev/null 2>&1
            WINEPREFIX="$template.new" wineserver -w
            rm -rf "$template.home"
            [ -f "$template.new/system.reg" ] && mv "$template.new" "$template"
        fi
    ) 9>"$template.lock"
    if [ ! -f "$template/system.reg" ]; then
        echo "run-under-wine.sh: wineboot made no prefix at $template" >&2
        exit 1
    fi
fi

home=$(mktemp -d) || exit 1
cp -a "$template" "$home/prefix" || exit 1
HOME="$home" WINEPREFIX="$home/prefix" WINEDEBUG=-all wine "$@"
status=$?
# The program is done: end its prefix's Wine server now rather than after its idle delay.
WINEPREFIX="$home/prefix" wineserver -k 2>/dev/null
rm -rf "$home"
exit $status
