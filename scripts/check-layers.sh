#!/usr/bin/env bash
# Fails when a file under src/ includes from a higher layer. Layers only look
# down; folders on one line are one layer, and of two folders in one layer
# at most one may include the other (a tie both ways makes them one unit).
# Within a folder, the same holds for units (a header and its source file).
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(
  "base"
  "archive"
  "catalogue naming"
  "audit repair database adverts reports"
  "core"
  "ui app"
)

declare -A rank
declare -A uses
declare -A unitUses
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

status=0
while IFS= read -r file; do
  from=${file#src/}
  from=${from%%/*}
  if [ -z "${rank[$from]+set}" ]; then
    [ "$file" = "src/main.cpp" ] && continue
    echo "$file: folder '$from' has no layer" >&2
    status=1
    continue
  fi
  while IFS= read -r target; do
    to=${target%%/*}
    [ -z "${rank[$to]+set}" ] && continue
    [ "$to" != "$from" ] && uses[$from:$to]=1
    # A unit is a header with its source file: src/audit/ScanPipeline.{h,cpp}.
    fromUnit=${file#src/}
    fromUnit=${fromUnit%.*}
    toUnit=${target%.*}
    [ "$toUnit" != "$fromUnit" ] && unitUses[$fromUnit:$toUnit]=1
    if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
      echo "$file includes $target: '$to' is above '$from'" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

for pair in "${!uses[@]}"; do
  from=${pair%%:*}
  to=${pair#*:}
  if [[ "$from" < "$to" ]] && [ -n "${uses[$to:$from]+set}" ]; then
    echo "'$from' and '$to' include each other" >&2
    status=1
  fi
done

for pair in "${!unitUses[@]}"; do
  from=${pair%%:*}
  to=${pair#*:}
  if [[ "$from" < "$to" ]] && [ -n "${unitUses[$to:$from]+set}" ]; then
    echo "units '$from' and '$to' include each other" >&2
    status=1
  fi
done

[ $status -eq 0 ] && echo "layers: no upward include, no two folders or units include each other"
exit $status
