#!/usr/bin/env bash
# Builds the native code with Clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs its tests; any finding fails its test. Run after scripts/test.sh:
# the page packed is the one that run built into ui/dist, and its face photos are reused.
# With scripts/test.sh building with GCC, CI builds the whole tree with both compilers.
#
# Left out: the tests that cap the process's address space (label address_cap; the
# sanitizer's shadow memory does not fit under a cap), and the real-window tests (label
# window), whose page and WebKit processes are the unsanitized build's concern.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build-sanitize
# Named on the command line, not through CC and CXX, which a configured folder would ignore.
bash scripts/build.sh "$build_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVARAZA_SANITIZE=ON -DVARAZA_REUSE_BUILT_PAGE=ON
if [ -d build/face-photos ]; then
  rm -rf "$build_dir/face-photos"
  cp -a build/face-photos "$build_dir/face-photos"
fi
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" -LE 'address_cap|window'
