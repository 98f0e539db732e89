#!/usr/bin/env bash
# check-format.sh TREE: fails when a C++ file under TREE's src, tests, bench or fuzz differs from
# what clang-format makes of it under TREE/.clang-format. Exits 77, the test's skip code,
# where clang-format is missing.
set -euo pipefail
cd "$1"
formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z $formatter ]]; then
  echo "clang-format is not installed (scripts/install-deps.sh installs it): format not checked"
  exit 77
fi
"$formatter" --version
find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.cc' \) -print0 |
  sort -z | xargs -0 "$formatter" --dry-run --Werror
