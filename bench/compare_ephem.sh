#!/usr/bin/env bash
# Times our prediction run and python3-ephem on the same pass listing, one after the
# other: bench/compare_ephem.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target tarvex_bench >/dev/null
build/bin/tarvex_bench --benchmark_filter=BM_predict_all
bench/ephem_passes.py tests/data/satellites_979.txt
