#!/usr/bin/env bash
# same_pictures.sh <work folder> <program> <args>...: runs the program twice on a fresh state, once
# as it runs by default and once with --draw-every-frame, and fails unless both runs pass and take
# the same screenshots, byte for byte. A headless script run draws only the frames it takes
# pictures of whole; this shows that the frames drawn into one pixel change nothing pictured.
set -u
work="$1"; shift
rm -rf "$work"
status=0
for mode in sparse whole; do
  extra=()
  [ "$mode" = whole ] && extra=(--draw-every-frame)
  mkdir -p "$work/$mode"
  if ! "$@" --data "$work/$mode/data" --journal "$work/$mode/journal.jsonl" --screenshots "$work/$mode/shots" \
      "${extra[@]}" >"$work/$mode/output.txt" 2>&1; then
    echo "same_pictures: the $mode run failed:"
    tail -n 5 "$work/$mode/output.txt"
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1
count=0
for whole in "$work"/whole/shots/*.png; do
  name="$(basename "$whole")"
  count=$((count + 1))
  if ! cmp -s "$whole" "$work/sparse/shots/$name"; then
    echo "same_pictures: $name differs between the two runs"
    status=1
  fi
done
if [ "$count" -eq 0 ] || [ "$(ls "$work"/sparse/shots | wc -l)" -ne "$count" ]; then
  echo "same_pictures: the runs took $count and $(ls "$work"/sparse/shots 2>/dev/null | wc -l) pictures"
  status=1
fi
[ "$status" -eq 0 ] && echo "same_pictures: $count pictures alike"
exit "$status"
