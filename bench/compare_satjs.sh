#!/usr/bin/env bash
# Times our propagator and satellite.js 5 on the same 100 near-earth sets, one after
# the other. satellite.js is installed into a scratch folder (never into the product):
#   bench/compare_satjs.sh [scratch-dir, default /tmp/satjs]
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=${1:-/tmp/satjs}
if [ ! -d "$scratch/node_modules/satellite.js" ]; then
  mkdir -p "$scratch"
  (cd "$scratch" && npm install --no-save --silent satellite.js@5)
fi
cmake --build build --target tarvex_bench >/dev/null
build/bin/tarvex_bench --benchmark_filter='BM_sgp4|BM_sat_compute' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
NODE_PATH="$scratch/node_modules" node bench/satjs_bench.js tests/data/satellites_979.txt
