#!/usr/bin/env bash
# Installs what Quillory needs, builds it and its tests with AddressSanitizer
# and UndefinedBehaviorSanitizer, installs the tree the end-to-end tests use,
# and runs every test with CTest. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh --test
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLORY_TESTS=ON -DQUILLORY_SANITIZE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
cmake --install build/test --prefix build/test/dist >/dev/null
cd build/test
ctest --output-on-failure -j"$(nproc)" --timeout 900
