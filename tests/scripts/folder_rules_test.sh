#!/usr/bin/env bash
# scripts/check-folder-rules on a small tree that breaks every rule once
# (and keeps to them elsewhere): each break is reported, nothing else is.
set -euo pipefail
source "$(dirname "$0")/expect_reported.sh"
checker="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{platform/db,platform/maker,common/documents,common/stock,till/posting,saleslib,backoffice,db,tests}
mkdir -p "$tree"/saleslib/{core/ui,queries/ui,documents/ui}

# Allowed uses.
printf '#include "platform/db/database.h"\n#include <vector>\n#include "local.h"\n' >"$tree/common/ok.cpp"
printf '#include "common/ok.h"\n#include "platform/db/x.h"\n#include "../common/ok.h"\n' >"$tree/saleslib/ok.cpp"
printf '#include "till/posting/a.h"\n#include "saleslib/b.h"\n#include "db/c.h"\n' >"$tree/tests/free.cpp"
# The library's floors: down or level, and from beside them, anything.
printf '#include "saleslib/core/a.h"\n#include "saleslib/queries/b.h"\n#include "saleslib/documents/c.h"\n' \
  >"$tree/saleslib/documents/ui/window.cpp"
printf '#include "saleslib/core/ui/kit.h"\n#include "saleslib/queries/b.h"\n' >"$tree/saleslib/queries/ui/list.cpp"
printf '#include "saleslib/documents/ui/window.h"\n#include "saleslib/queries/ui/list.h"\n' >"$tree/saleslib/exports.cpp"
# The row lock's door, from the lock routines and a test.
for routine in common/documents/posting.cpp common/numbering.cpp common/stock/stock.cpp platform/maker/row_locks.cpp; do
  printf '#include "platform/db/row_lock.h"\n' >"$tree/$routine"
done
printf '#include "platform/db/row_lock.h"\n' >"$tree/tests/lock_test.cpp"
# Forbidden ones.
printf '#include "saleslib/core/a.h"\n#include "saleslib/documents/c.h"\n' >"$tree/saleslib/core/ui/kit.cpp"
printf '#include "../queries/b.h"\n' >"$tree/saleslib/core/a.cpp"
printf '#include "saleslib/documents/ui/window.h"\n' >"$tree/saleslib/queries/ui/list.h"
printf '#include "common/ok.h"\n' >"$tree/platform/db/up.h"
printf 'int x;\n  #  include "till/posting/a.h"\n' >"$tree/common/up.cpp"
printf '#include <saleslib/b.h>\n' >"$tree/till/posting/side.cpp"
printf '#include "../../backoffice/d.h"\n' >"$tree/till/posting/relative.cpp"
printf '#include "db/c.h"\n' >"$tree/backoffice/schema.cpp"
printf '#include "common/documents/posting.h"\n#include "platform/db/row_lock.h"\n' >"$tree/till/posting/raw_lock.cpp"

printf 'add_library(platform STATIC a.cpp)\n' >"$tree/platform/CMakeLists.txt"
printf 'add_library(common STATIC a.cpp)\ntarget_link_libraries(common PUBLIC platform # not till\n  dbschema)\n' \
  >"$tree/common/CMakeLists.txt"
printf 'add_library(till STATIC a.cpp)\ntarget_link_libraries(till\n  PUBLIC common platform\n  PRIVATE salvane Qt6::Widgets ${EXTRA})\n' \
  >"$tree/till/CMakeLists.txt"
printf 'add_library(salvane SHARED a.cpp)\ntarget_link_libraries(salvane PRIVATE common)\n' >"$tree/saleslib/CMakeLists.txt"
printf 'add_library(dbschema STATIC a.cpp)\ntarget_link_libraries(dbschema PUBLIC common till)\n' >"$tree/db/CMakeLists.txt"

set +e
out="$("$checker" "$tree" 2>&1)"
code=$?
set -e
expected=(
  "platform/db/up.h:1: platform/ may not include common/ok.h"
  "common/up.cpp:2: common/ may not include till/posting/a.h"
  "till/posting/side.cpp:1: till/ may not include saleslib/b.h"
  "till/posting/relative.cpp:1: till/ may not include backoffice/d.h"
  "backoffice/schema.cpp:1: backoffice/ may not include db/c.h"
  "common/CMakeLists.txt: common/ may not link dbschema (from db/)"
  "till/CMakeLists.txt: till/ may not link salvane (from saleslib/)"
  "saleslib/core/ui/kit.cpp:2: saleslib/core/ may not include saleslib/documents/c.h"
  "saleslib/core/a.cpp:1: saleslib/core/ may not include saleslib/queries/b.h"
  "saleslib/queries/ui/list.h:1: saleslib/queries/ may not include saleslib/documents/ui/window.h"
  "till/posting/raw_lock.cpp:2: only the lock routines may include platform/db/row_lock.h"
  "11 fault(s)"
)
fail=0
expect_reported "$code" "$out" "${expected[@]}" || fail=1
exit "$fail"
