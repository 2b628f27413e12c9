#!/usr/bin/env bash
# Checks every C++ source under src/, tests/ and bench/ against .clang-format and lists the
# files that differ. Exits 0 when all are formatted, 1 when some are not, 2 on a usage or tool error.
# Usage: scripts/check-format.sh [--fix]
#   --fix  formats the listed files in place.
# CLANG_FORMAT names the binary (default: clang-format-14 when present, else clang-format).
# The style file is written for clang-format 14; other versions may disagree on a few lines.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  -h|--help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "usage: scripts/check-format.sh [--fix]" >&2; exit 2 ;;
esac

if [ -z "${CLANG_FORMAT:-}" ]; then
  CLANG_FORMAT=clang-format
  command -v clang-format-14 >/dev/null 2>&1 && CLANG_FORMAT=clang-format-14
fi
if ! command -v "$CLANG_FORMAT" >/dev/null 2>&1; then
  echo "check-format: $CLANG_FORMAT not found" >&2
  exit 2
fi
# A broken style file would otherwise show up as every file needing formatting.
if [ ! -f .clang-format ] || ! "$CLANG_FORMAT" --style=file --dump-config >/dev/null; then
  echo "check-format: $root/.clang-format is missing or not readable by $CLANG_FORMAT" >&2
  exit 2
fi
version=$("$CLANG_FORMAT" --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
if [ "$version" != "14" ]; then
  echo "check-format: note: $CLANG_FORMAT is version ${version:-unknown}; the style is set for 14" >&2
fi

# Build folders, fuzz seeds and corpora and benchmark output are not sources.
mapfile -d '' files < <(find src tests bench \
  \( -type d \( -name build -o -name 'build-*' -o -name 'build_*' \
               -o -path 'tests/fuzz/seeds-*' -o -path 'tests/fuzz/corpus-*' -o -path bench/out \) -prune \) \
  -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ "${#files[@]}" -eq 0 ]; then
  echo "check-format: no sources found under $root" >&2
  exit 2
fi
# clang-format names no file when it cannot read one, so that is checked here.
for f in "${files[@]}"; do
  if [ ! -r "$f" ]; then
    echo "check-format: cannot read $f" >&2
    exit 2
  fi
done

# Prints the files among "$@" that clang-format would change, one a line. One clang-format run
# for all of them: a process per file costs more than the formatting itself.
unformatted() {
  local out rc=0 list
  out=$("$CLANG_FORMAT" --style=file --dry-run --Werror --ferror-limit=1 "$@" 2>&1) || rc=$?
  list=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$out" | sort -u)
  if [ "$rc" -ne 0 ] && [ -z "$list" ]; then
    printf '%s\n' "$out" >&2
    echo "check-format: $CLANG_FORMAT failed" >&2
    exit 2
  fi
  [ -z "$list" ] || printf '%s\n' "$list"
}

list=$(unformatted "${files[@]}")
if [ -z "$list" ]; then
  echo "check-format: ${#files[@]} files formatted"
  exit 0
fi
mapfile -t bad <<<"$list"
printf '%s\n' "${bad[@]}"
if [ "$fix" -eq 0 ]; then
  echo "check-format: ${#bad[@]} of ${#files[@]} files need formatting (scripts/check-format.sh --fix)" >&2
  exit 1
fi

"$CLANG_FORMAT" --style=file -i "${bad[@]}"
# A second pass catches a layout clang-format only settles on the next run.
still=$(unformatted "${bad[@]}")
if [ -n "$still" ]; then
  printf '%s\n' "$still" >&2
  echo "check-format: these files still differ after formatting" >&2
  exit 1
fi
echo "check-format: formatted ${#bad[@]} files"
