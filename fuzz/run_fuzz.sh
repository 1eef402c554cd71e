#!/bin/sh
# Runs one fuzz target for a fixed time on a scratch copy of its seed corpus, so that
# the committed seeds never change. Fails on any crash, leak or sanitizer report.
set -eu
target=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
[ -d "$seeds" ] && cp -r "$seeds"/. "$work/corpus/" 2>/dev/null || true
cd "$work"
"$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 "$work/corpus"
