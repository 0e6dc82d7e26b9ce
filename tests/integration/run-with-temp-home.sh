#!/bin/sh
# Runs a command with HOME at a fresh temporary folder, removed afterwards: the hosted module
# reads HOME, and no test may touch the real user's files.
home=$(mktemp -d) || exit 1
HOME="$home" "$@"
status=$?
rm -rf "$home"
exit $status
