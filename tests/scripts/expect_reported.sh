# Sourced by the folder-rules tests: the checker's run failed (exit code 1)
# and its output holds every expected line; otherwise says what is missing,
# shows the output and returns 1.
#   expect_reported "$code" "$out" "line" ...
expect_reported() {
  local code="$1" out="$2" fail=0 e
  shift 2
  [ "$code" -eq 1 ] || { echo "exit code $code, expected 1"; fail=1; }
  for e in "$@"; do
    grep -qF -- "$e" <<<"$out" || { echo "not reported: $e"; fail=1; }
  done
  if [ "$fail" -ne 0 ]; then
    echo "--- output:"
    echo "$out"
  fi
  return "$fail"
}
