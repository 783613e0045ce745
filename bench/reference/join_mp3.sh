#!/usr/bin/env bash
# The MP3 join done one step after another: join_mp3.sh PAUSE OUTPUT FILE...
set -u
. "$(dirname "$0")/common.sh"
pause=$1 output=$2
shift 2
make_temp
buffer=() tags="" k=0 n=$#
for p in "$@"; do
    current="${T}track$k.mp3"
    if is_actual_bitrate "$p"; then cp -f "$p" "$current"; else common_mp3 "$p" "$current"; fi
    buffer+=("file '$current'")
    ((k < n - 1)) && buffer+=("file '${T}silent.mp3'")
    tags+="${p##*/}"$'\r\n'
    level 6 "$current"
    k=$((k + 1))
done
printf '%s\n' "${buffer[@]}" >"${T}veskinput.txt"
run ffmpeg -f lavfi -i anullsrc=channel_layout=1:sample_rate=44100 -b:a 192k -t "$pause" \
    "${T}silent.mp3" -y
tail_begins  # the pause is made once, beside the tracks; joining needs them all
run ffmpeg -f concat -safe 0 -i "${T}veskinput.txt" -codec copy "$output" -y
level 6 "$output"
mid3v2 --USLT "$tags" "$output" </dev/null 2>/dev/null
