#!/bin/sh
# Checks the built Windows module file from Linux:
#   check-module.sh imports|exports|version MODULE
# imports: it needs no DLL but Windows' own (the C and C++ runtimes, zlib, libpng and libjpeg
#          are linked in), so copying the bundle is the whole installation;
# exports: the VST3 entry points a Windows host looks for;
# version: the version resource Explorer and installers show.
set -u
what=$1
module=$2
[ -f "$module" ] || { echo "no module at $module" >&2; exit 2; }
failed=0

case "$what" in
imports)
    # DLLs every 64-bit Windows has in System32 (msvcrt.dll is the C runtime mingw-w64 targets).
    system_dlls="advapi32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 rpcrt4 shell32
                 shlwapi user32 version wininet winmm ws2_32 wsock32"
    imports=$(x86_64-w64-mingw32-objdump -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' \
              | tr 'A-Z' 'a-z' | sed 's/\.dll$//' | sort -u)
    [ -n "$imports" ] || { echo "no imports read from $module" >&2; exit 2; }
    for dll in $imports; do
        case " $(echo $system_dlls) " in
            *" $dll "*) echo "system DLL: $dll.dll" ;;
            *) echo "NOT a Windows system DLL: $dll.dll"; failed=1 ;;
        esac
    done
    ;;
exports)
    exports=$(x86_64-w64-mingw32-objdump -p "$module" \
              | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
    for entry in ExitDll GetPluginFactory InitDll; do
        if echo "$exports" | grep -qx "$entry"; then
            echo "exported: $entry"
        else
            echo "MISSING export: $entry"
            failed=1
        fi
    done
    ;;
version)
    # Each field as exiftool names it, and the value it must have.
    while IFS='|' read -r field expected; do
        actual=$(exiftool -s3 -"$field" "$module")
        if [ "$actual" = "$expected" ]; then
            echo "$field: $actual"
        else
            echo "$field: \"$actual\", expected \"$expected\""
            failed=1
        fi
    done <<FIELDS
CompanyName|Kestrune Audio
ProductName|Nimbrel
FileDescription|Nimbrel
FileVersion|1.0.0
ProductVersion|1.0.0
FileVersionNumber|1.0.0.0
ProductVersionNumber|1.0.0.0
ObjectFileType|Dynamic link library
FIELDS
    ;;
*)
    echo "usage: check-module.sh imports|exports|version MODULE" >&2
    exit 2
    ;;
esac

exit $failed
