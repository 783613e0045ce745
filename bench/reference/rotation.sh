#!/usr/bin/env bash
# The rotation build done one step after another: rotation.sh ARCHIVE MARK:FILE...
# (the plan in play order, MARK R for a commercial, M for music).
set -u
. "$(dirname "$0")/common.sh"
archive=$1
shift
make_temp
i=0
for entry in "$@"; do
    mark=${entry%%:*} source=${entry#*:}
    target=$(printf '%s%05d_%s.mp3' "$T" "$i" "${source##*/}")
    if is_actual_bitrate "$source"; then cp -f "$source" "$target"; else common_mp3 "$source" "$target"; fi
    if [ "$mark" = R ]; then level 6 "$target"; else level 3 "$target"; fi
    i=$((i + 1))
done
tail_begins
run zip -1 -D -j "$archive" "$T"/*.mp3  # named one by one: stored in play order
