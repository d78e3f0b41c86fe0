#!/usr/bin/env bash
# Installs the Debian packages Quillory needs to build, run and test, and only
# those that are missing. Used by run.sh and test.sh.
set -euo pipefail

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libxapian-dev libpugixml-dev libzip-dev zlib1g-dev
  qt6-base-dev
)
RUN_PACKAGES=(
  poppler-utils tesseract-ocr tesseract-ocr-eng
  antiword catdoc libwpd-tools xdg-utils
)
TEST_PACKAGES=(
  chromium
)
# The side-by-side benchmarks (bench/): Recoll and the helpers it converts with.
BENCH_PACKAGES=(
  recollcmd unrtf python3-lxml docx2txt xlsx2csv
)

want=("${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}")
if [[ "${1:-}" == "--test" ]]; then
  want+=("${TEST_PACKAGES[@]}")
fi
if [[ "${1:-}" == "--bench" ]]; then
  want+=("${BENCH_PACKAGES[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
