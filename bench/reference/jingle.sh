#!/usr/bin/env bash
# The jingle build done one step after another: jingle.sh JINGLE OUTPUT_DIR FILE...
set -u
. "$(dirname "$0")/common.sh"
jingle=$1 dir=$2
shift 2
make_temp
J="${T}tarvoltd_jingle.mp3"
common_mp3 "$jingle" "$J"
level 6 "$J"
commercial() {
    local source=$1
    local output="$dir/jingle_${source##*/}_.mp3"
    common_mp3 "$source" "${T}tarvoltd_temp.mp3"
    level 6 "${T}tarvoltd_temp.mp3"
    printf "file '%s'\nfile '%s'\n" "$J" "${T}tarvoltd_temp.mp3" >"${T}veskinput.txt"
    run ffmpeg -f concat -safe 0 -i "${T}veskinput.txt" -codec copy "$output" -y
    level 6 "$output"
}
export J dir
each_input commercial "$@"
