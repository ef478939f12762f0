#!/usr/bin/env bash
# scripts/check-folder-rules on a common/ whose lower floors include the
# ones above them (the lock order reaching up to the writers, a writer
# reaching up to a window): each such include is reported, the includes
# down the floors and on one floor are not.
set -euo pipefail
source "$(dirname "$0")/expect_reported.sh"
checker="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/common/{stock,documents,ui}

# Down the floors, and on one floor.
printf '#include "common/data_access.h"\n' >"$tree/common/numbering.cpp"
printf '#include "common/data_access.h"\n' >"$tree/common/stock/stock.cpp"
printf '#include "common/stock/stock.h"\n#include "common/documents/writing.h"\n#include "common/numbering.h"\n' \
  >"$tree/common/documents/delivery.cpp"
printf '#include "common/documents/writing.h"\n#include "common/login.h"\n#include "common/ui/dialogs.h"\n' \
  >"$tree/common/ui/login_dialog.cpp"
# Up the floors.
printf '#include "common/documents/writing.h"\n' >"$tree/common/lock_ranks.cpp"
printf '#include "common/ui/login_dialog.h"\n' >"$tree/common/documents/chain.cpp"
printf '#include "../documents/checkout.h"\n' >"$tree/common/stock/gift_stock.cpp"

set +e
out="$("$checker" "$tree" 2>&1)"
code=$?
set -e
expected=(
  "common/lock_ranks.cpp:1: common/ may not include common/documents/writing.h (a higher floor of common)"
  "common/documents/chain.cpp:1: common/documents/ may not include common/ui/login_dialog.h (a higher floor of common)"
  "common/stock/gift_stock.cpp:1: common/stock/ may not include common/documents/checkout.h (a higher floor of common)"
  "3 fault(s)"
)
fail=0
expect_reported "$code" "$out" "${expected[@]}" || fail=1
exit "$fail"
