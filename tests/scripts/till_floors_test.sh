#!/usr/bin/env bash
# scripts/check-folder-rules on a till whose checkout includes the posting
# that includes it back (the loop a main window in checkout/ui made), and
# whose side-by-side parts use each other: each include against the floors
# is reported, the includes down the floors and from main.cpp are not.
set -euo pipefail
source "$(dirname "$0")/expect_reported.sh"
checker="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/till/{checkout/ui,posting,main_window/ui,returns/ui,admin/ui,start/ui}

# Down the floors, and from beside them.
printf '#include "till/checkout/sale_screen.h"\n' >"$tree/till/posting/pay.cpp"
printf '#include "till/posting/pay.h"\n#include "till/checkout/ui/dialog_parts.h"\n' \
  >"$tree/till/main_window/ui/pay_command.cpp"
printf '#include "till/main_window/ui/main_till_window.h"\n#include "till/posting/posting.h"\n' \
  >"$tree/till/returns/ui/return_window.cpp"
printf '#include "till/main_window/ui/main_till_window.h"\n#include "till/checkout/receipt.h"\n' \
  >"$tree/till/admin/ui/admin_windows.cpp"
printf '#include "till/admin/ui/admin_windows.h"\n#include "till/main_window/ui/main_till_window.h"\n' \
  >"$tree/till/start/ui/till_program.cpp"
printf '#include "till/start/ui/till_program.h"\n#include "till/returns/ui/return_windows.h"\n' >"$tree/till/main.cpp"
printf '#include "till/checkout/ui/dialog_parts.h"\n#include "till/checkout/sale_screen.h"\n' \
  >"$tree/till/checkout/ui/payment_window.cpp"
# The loop: checkout up to the posting that includes checkout.
printf '#include "till/posting/posting.h"\n' >"$tree/till/checkout/ui/main_window_commands.cpp"
printf '#include "till/checkout/sale_screen.h"\n' >"$tree/till/posting/posting.cpp"
# Up further, relatively, and beside.
printf '#include "../main_window/ui/main_till_window.h"\n' >"$tree/till/posting/window.cpp"
printf '#include "till/start/ui/till_program.h"\n' >"$tree/till/admin/restart.cpp"
printf '#include "till/admin/ui/admin_windows.h"\n' >"$tree/till/returns/ui/gift_window.cpp"

set +e
out="$("$checker" "$tree" 2>&1)"
code=$?
set -e
expected=(
  "till/checkout/ui/main_window_commands.cpp:1: till/checkout/ may not include till/posting/posting.h (a higher floor of the till)"
  "till/posting/window.cpp:1: till/posting/ may not include till/main_window/ui/main_till_window.h (a higher floor of the till)"
  "till/admin/restart.cpp:1: till/admin/ may not include till/start/ui/till_program.h (a higher floor of the till)"
  "till/returns/ui/gift_window.cpp:1: till/returns/ may not include till/admin/ui/admin_windows.h (the part beside it on its floor)"
  "4 fault(s)"
)
fail=0
expect_reported "$code" "$out" "${expected[@]}" || fail=1
exit "$fail"
