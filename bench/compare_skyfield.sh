#!/usr/bin/env bash
# The yardsticks of the speed targets, timed in one run on this machine, ours first and
# Debian's python3-skyfield / python3-sgp4 right after (a shared machine is noisy:
# compare figures of the same run, and take the best of several runs):
#  - all passes of 100 near-earth sets over 30 days, one thread: BM_predict_all/1 (CPU
#    column) against skyfield's find_events;
#  - one propagation: BM_sgp4_batch_sets (1e9 / items_per_second ns) against
#    SatrecArray.sgp4 (python3-sgp4 says whether it runs compiled or pure Python).
#   bench/compare_skyfield.sh [--no-passes]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target tarvex_bench >/dev/null
build/bin/tarvex_bench --benchmark_filter='BM_sgp4|BM_predict_all' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
/usr/bin/python3 bench/skyfield_passes.py tests/data/satellites_979.txt "$@"
