#!/usr/bin/env bash
# Installs what Quillory needs, builds it, installs it into dist/ and starts it
# with the given arguments:  ./run.sh [-i | 'Query="..." Output_File="..."']
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh >&2
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" >&2
cmake --install build/release --prefix dist >/dev/null
export TOVRANE_PATH="$PWD/dist/"
exec "$PWD/dist/Quillory/quillory" "$@"
