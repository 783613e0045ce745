#!/usr/bin/env bash
# The jingle build done one step after another: jingle.sh JINGLE OUTPUT_DIR FILE...
set -u
. "$(dirname "$0")/common.sh"
jingle=$1 dir=$2
shift 2
make_temp
common_mp3 "$jingle" "${T}tarvoltd_jingle.mp3"
level 6 "${T}tarvoltd_jingle.mp3"
for source in "$@"; do
    output="$dir/jingle_${source##*/}_.mp3"
    common_mp3 "$source" "${T}tarvoltd_temp.mp3"
    level 6 "${T}tarvoltd_temp.mp3"
    printf "file '%s'\nfile '%s'\n" "${T}tarvoltd_jingle.mp3" "${T}tarvoltd_temp.mp3" \
        >"${T}veskinput.txt"
    run ffmpeg -f concat -safe 0 -i "${T}veskinput.txt" -codec copy "$output" -y
    level 6 "$output"
done
