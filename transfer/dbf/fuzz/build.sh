#!/usr/bin/env bash
# Builds the fuzz target with clang's libFuzzer, ASan and UBSan, and seeds a corpus.
# Usage: transfer/dbf/fuzz/build.sh [outdir]   (default build-fuzz/ in the worktree)
# Run:   build-fuzz/dbf_fuzz -max_total_time=600 build-fuzz/corpus
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
out="${1:-$root/build-fuzz}"
mkdir -p "$out/corpus"
CXX="${CXX:-clang++-14}"
"$CXX" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/transfer/dbf/fuzz/fuzz_open.cpp" "$root/transfer/dbf/xbase.cpp" "$root/common/ansi.cpp" \
  -o "$out/dbf_fuzz"
python3 "$root/transfer/dbf/fuzz/seeds.py" "$out/corpus"
echo "built $out/dbf_fuzz"
