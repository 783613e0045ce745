#!/usr/bin/env bash
# The MP4 join done one step after another: join_mp4.sh SECONDS OUTPUT FILE... (no
# rotation). Each picture becomes a 1280x720 clip of SECONDS, each video is re-encoded to
# the 1920x1080 form, then the plain join encodes the whole film's video again.
set -u
. "$(dirname "$0")/common.sh"
seconds=$1 output=$2
shift 2
make_temp
buffer=() k=0
for source in "$@"; do
    clip="${T}clip$k.mp4"
    case "${source,,}" in
    *.jpeg | *.jpg | *.png | *.bmp | *.gif)
        run ffmpeg -loop 1 -i "$source" -pix_fmt yuv420p -t "$seconds" \
            -vf fade=out:899:1:alpha=1 -sar 1:1 -aspect 16:9 -s hd720 -c:v libx264 -crf 23 \
            -c:a aac -strict -2 "$clip" -y
        ;;
    *)
        run ffmpeg -i "$source" -c:v libx264 -profile:v high -level:v 4.0 -pix_fmt yuv420p \
            -s 1920x1080 -aspect 16:9 -ar 44100 -ac 1 -b:a 192k -f mp4 -movflags faststart \
            "$clip" -y
        ;;
    esac
    buffer+=("file '$clip'")
    k=$((k + 1))
done
printf '%s\n' "${buffer[@]}" >"${T}veskinput.txt"
tail_begins  # the join needs every clip
run ffmpeg -f concat -safe 0 -i "${T}veskinput.txt" -acodec aac -b:a 128K -f mp4 \
    -movflags faststart "$output" -y
