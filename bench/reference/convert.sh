#!/usr/bin/env bash
# The batch converter done one step after another: convert.sh mp3|mp4 OUTPUT_DIR FILE...
# (no pictures, no rotation: at rotation 0 the clip is copied).
set -u
. "$(dirname "$0")/common.sh"
format=$1 dir=$2
shift 2
make_temp
convert() {
    local source=$1
    local name=${source##*/}
    local output="$dir/${name%.*}.$format"
    if [ "$format" = mp3 ]; then
        common_mp3 "$source" "$output"
        level 6 "$output"
    else
        local fit='scale=iw*sar:ih,scale=1920:1080:force_original_aspect_ratio=decrease:force_divisible_by=2,pad=1920:1080:(ow-iw)/2:(oh-ih)/2,setsar=1'
        run ffmpeg -i "$source" -c:v libx264 -profile:v high -level:v 4.0 -pix_fmt yuv420p \
            -vf "$fit" -s 1920x1080 -aspect 16:9 -ar 44100 -ac 1 -b:a 192k -f mp4 "${T}rotate.mp4" -y
        cp -f "${T}rotate.mp4" "$output"
    fi
}
export format dir
each_input convert "$@"
