#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what clang-format makes of it with the
# committed .clang-format; lists the files. Fix with: clang-format -i FILE…
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
command -v clang-format >/dev/null || { echo "format: clang-format is missing (scripts/deps.sh installs it)" >&2; exit 1; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp')
else
  mapfile -t files < <(find src tests tools bench fuzz -path tools/node_modules -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# One clang-format for all files: it names each file that differs in its warnings.
if ! out=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  echo "format: these files differ from clang-format's layout:" >&2
  grep -o '^[^: ]*\.\(cpp\|h\):[0-9]*:[0-9]*: ' <<<"$out" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "format: ${#files[@]} files checked"
