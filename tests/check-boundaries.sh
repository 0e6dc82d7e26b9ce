#!/bin/sh
# The layers' boundaries as the sources draw them, run from the top of the tree.
#   check-boundaries.sh engine    the engine includes only its own headers, the standard
#                                 library's, xsimd's (the lane kernels) and juce_core,
#                                 juce_audio_basics and juce_dsp, and touches no file
#   check-boundaries.sh presets   the preset library includes nothing of the processor or
#                                 the editor, which stand above it
# Prints every offending line and exits 1 when there is any.
status=0

refuse() { # what, offending lines
    if [ -n "$2" ]; then
        echo "$1:"
        echo "$2"
        status=1
    fi
}

case "$1" in
    engine)
        refuse "engine/ includes a header from outside the engine" \
            "$(grep -rnE '#include +"' engine | grep -vE '#include +"engine/' ; grep -rnE '#include +"[^"]*\.\./' engine)"
        refuse "engine/ includes a JUCE module beyond juce_core, juce_audio_basics and juce_dsp" \
            "$(grep -rnE '#include +<juce_' engine | grep -vE '#include +<juce_(core|audio_basics|dsp)/')"
        refuse "engine/ reaches for files" \
            "$(grep -rnE '#include +<(fstream|filesystem|cstdio|stdio\.h)>|juce::(File|FileInputStream|FileOutputStream|RangedDirectoryIterator|TemporaryFile)\b|std::(ifstream|ofstream|fstream)\b|\bfopen *\(' engine)"
        ;;
    presets)
        refuse "presets/ includes the processor or the editor" \
            "$(grep -rnE '#include +"(\.\./)*(processor|editor)/' presets)"
        ;;
    *)
        echo "usage: check-boundaries.sh engine|presets" >&2
        exit 2
        ;;
esac

exit $status
