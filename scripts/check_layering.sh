#!/usr/bin/env bash
# Fails when a module under src/ includes a header of a module above or beside it.
# Modules of one level never include each other; a module includes only the levels below it.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# Which modules each module may include besides itself.
declare -A allowed=(
  [base]=""
  [store]="base"
  [image]="base"
  [import]="base store"
  [resolve]="base store"
  [query]="base store"
  [logview]="base store query"
  [maint]="base store"
  [server]="base store"
  [map]="base store image query"
  [charts]="base store image query"
  [reports]="base store image import resolve query logview maint server map charts"
)

failures=0
for dir in "$root"/src/*/; do
  module=$(basename "$dir")
  case "$module" in app | cli) continue ;; esac
  if [[ ! -v "allowed[$module]" ]]; then
    echo "layering: src/$module is not in the module table of scripts/check_layering.sh" >&2
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r hit; do
    file=${hit%%:*}
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"${hit#*:}")
    [[ "$target" == "$module" ]] && continue
    [[ -d "$root/src/$target" ]] || continue  # not a module (e.g. a generated folder)
    if [[ " ${allowed[$module]} " != *" $target "* ]]; then
      echo "layering: ${file#"$root"/} includes $target/ (src/$module may include: ${allowed[$module]:-nothing})" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -rHE '^\s*#\s*include\s+"[a-z_]+/' "$dir" || true)
done

if ((failures)); then
  echo "layering: $failures include(s) point up or sideways" >&2
  exit 1
fi
echo "layering: every module includes only the levels below it"
