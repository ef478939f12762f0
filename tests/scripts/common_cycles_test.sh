#!/usr/bin/env bash
# scripts/check-folder-rules on a common/ whose parts include one another
# in a loop: the loop is reported with its parts; a diamond and includes
# of a part's own header are not.
set -euo pipefail
checker="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/common/ui

# A loop over three parts, through their .cpp files.
printf '#include "common/data_files.h"\n' >"$tree/common/data_files.h"
printf '#include "common/data_files.h"\n#include "common/messages.h"\n' >"$tree/common/data_files.cpp"
printf '#include "common/messages.h"\n#include "common/program.h"\n' >"$tree/common/messages.cpp"
printf '#include "common/data_files.h"\n' >"$tree/common/program.cpp"
# A diamond: no loop.
printf '#include "common/left.h"\n#include "common/right.h"\n' >"$tree/common/ui/top.cpp"
printf '#include "common/bottom.h"\n' >"$tree/common/left.cpp"
printf '#include "common/bottom.h"\n' >"$tree/common/right.h"

set +e
out="$("$checker" "$tree" 2>&1)"
code=$?
set -e
fail=0
[ "$code" -eq 1 ] || { echo "exit code $code, expected 1"; fail=1; }
grep -qF "common/ parts include one another in a cycle: common/data_files common/messages common/program" <<<"$out" ||
  { echo "the loop is not reported"; fail=1; }
[ "$(grep -c "in a cycle" <<<"$out")" -eq 1 ] || { echo "more than the one loop reported"; fail=1; }
grep -qF "1 fault(s)" <<<"$out" || { echo "not counted once"; fail=1; }

# Without the loop the tree passes.
printf '\n' >"$tree/common/program.cpp"
"$checker" "$tree" >/dev/null 2>&1 || { echo "a tree without a loop fails"; fail=1; }

if [ "$fail" -ne 0 ]; then
  echo "--- output:"
  echo "$out"
fi
exit "$fail"
