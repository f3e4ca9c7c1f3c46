#!/bin/sh
# Formats every tracked C++ source and header in place with the tree's .clang-format.
# Run from anywhere inside the repository; it works on the repository's top level.
set -eu
cd "$(git rev-parse --show-toplevel)"
if ! command -v clang-format >/dev/null 2>&1; then
    echo "format.sh: clang-format is not installed (apt-get install clang-format)" >&2
    exit 1
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i --style=file
