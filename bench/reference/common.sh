# Shared by the reference scripts: the tool runs of a program that does one thing at a
# time, each waited for, standard output kept as its command runner keeps it, standard
# error dropped.

# run TOOL ARG...: one tool run, its output discarded.
run() {
    "$@" >/dev/null 2>&1 </dev/null || true
}

# Copy or convert: mediainfo's report names both "192 kb/s" and "1 channel".
is_actual_bitrate() {
    local report
    report=$(mediainfo "$1" 2>/dev/null </dev/null) || true
    [[ $report == *"192 kb/s"* && $report == *"1 channel"* ]]
}

# The common MP3 form.
common_mp3() {
    run ffmpeg -i "$1" -vn -ar 44100 -ac 1 -b:a 192k -f mp3 "$2" -y
}

# mp3gain with the target raised by $1 dB.
level() {
    run mp3gain -c -p -r -d "$1" "$2"
}

# The run's temporary folder, removed when the script ends.
make_temp() {
    T=$(mktemp -d "${TMPDIR:-/tmp}/tarvo-reference-XXXXXX")/
    trap 'rm -rf "$T"' EXIT
}

# For bench/run: where the per-input part ends and the serial tail (the steps that need
# every input's result) begins. Writes the wall clock and the processor times so far (the
# shell's and its waited-for tools', as `times` prints them) to the file named by
# TARVO_BENCH_TAIL. Bash has no monotonic clock without a fork; the wall clock is read at
# both ends, within one run.
tail_begins() {
    [ -n "${TARVO_BENCH_TAIL:-}" ] || return 0
    { echo "$EPOCHREALTIME"; times; } >"$TARVO_BENCH_TAIL"
}

# each_input FUNCTION FILE...: FUNCTION FILE for every file, one after another, in $T. With
# TARVO_BENCH_AT_ONCE=N (bench/run's shell beside tarvo-cli), N files at a time by xargs,
# each in a folder of its own under $T: the same tool runs with no program around them.
each_input() {
    local function=$1
    shift
    if [ -z "${TARVO_BENCH_AT_ONCE:-}" ]; then
        for source in "$@"; do "$function" "$source"; done
        return
    fi
    export -f run common_mp3 level "$function"
    export T
    printf '%s\0' "$@" | xargs -0 -n 1 -P "$TARVO_BENCH_AT_ONCE" \
        bash -c 'T=$(mktemp -d "${T}XXXXXX")/ && "$0" "$1"' "$function"
}
