#!/bin/sh
# Holds the libraries to their layer order: no library may use a symbol that
# a library above it defines. Arguments: the nm to use, then the libraries
# from the lowest layer to the highest.
set -eu
nm_tool=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

index=0
for library in "$@"; do
    index=$((index + 1))
    # The symbols a library's objects need from elsewhere, and the ones it
    # defines for good (weak copies of inline code belong to every user).
    "$nm_tool" -u "$library" | awk '{print $NF}' | sort -u >"$work/needs.$index"
    "$nm_tool" -g --defined-only "$library" | awk '$2 ~ /^[TDBRGS]$/ {print $3}' | sort -u >"$work/defines.$index"
    basename "$library" >"$work/name.$index"
done

failed=0
lower=1
while [ "$lower" -le "$index" ]; do
    higher=$((lower + 1))
    while [ "$higher" -le "$index" ]; do
        comm -12 "$work/needs.$lower" "$work/defines.$higher" >"$work/upward"
        if [ -s "$work/upward" ]; then
            failed=1
            echo "$(cat "$work/name.$lower") uses what $(cat "$work/name.$higher") above it defines:"
            sed 's/^/    /' "$work/upward" | c++filt
        fi
        higher=$((higher + 1))
    done
    lower=$((lower + 1))
done
if [ "$failed" -eq 0 ]; then echo "$index libraries, no call goes up a layer"; fi
exit "$failed"
