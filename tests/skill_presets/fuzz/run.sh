#!/usr/bin/env bash
# Builds the preset file reader's fuzz target with clang (libFuzzer, ASan, UBSan) in a build
# folder of its own and runs it for a bounded time (default 20 s). Skips when clang++ is
# missing. Usage: run.sh [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
build=${PELQ_FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${1:-20}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, skipped"
  exit 0
fi
mkdir -p "$build"
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELQ_MODULES="core;skill_core;skill_summon;skill_ctrl;skill_presets" -DPELQ_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target parse_import_fuzz -j"$(nproc)"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$here"/seeds/* "$corpus"/
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/tests/skill_presets/parse_import_fuzz" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -max_len=65536 -dict="$here/preset.dict" -print_final_stats=1 \
  -artifact_prefix="$build/" "$corpus"
