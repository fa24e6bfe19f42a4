#!/bin/bash
# Unattended audio extraction of a batch with one file at a time ("Threads" 1, stored as 0)
# and two at once (stored as 1), in the same run of this script: the wall time of each, the
# speed-up, every output written, and log.txt holding each file's block once, whole, in order.
#
#   bench/unattended_threads.sh build/reelsmith [clips (8)] [seconds each (120)]
set -euo pipefail

program=$(realpath "${1:?the reelsmith executable}")
clips=${2:-8}
seconds=${3:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen APPDATA="$work/appdata"
log="$(dirname "$program")/log.txt"

echo "making $clips stereo clips of $seconds s..."
ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=320x180:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" -ac 2 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/clip1.mp4"
sources=("$work/clip1.mp4")
for i in $(seq 2 "$clips"); do
    cp "$work/clip1.mp4" "$work/clip$i.mp4"
    sources+=("$work/clip$i.mp4")
done

declare -A wall
status=0
for stored in 0 1; do
    out="$work/out$stored"
    mkdir -p "$APPDATA/Quenvale/Reelsmith" "$out"
    printf '[Settings]\r\nThreads=%s\r\n' "$stored" > "$APPDATA/Quenvale/Reelsmith/reelsmith.ini"
    rm -f "$log"
    start=$(date +%s.%N)
    "$program" -a "$out" "${sources[@]}" x || { echo "Threads=$stored: exit status $?"; status=1; }
    wall[$stored]=$(echo "$(date +%s.%N) - $start" | bc)
    written=$(find "$out" -name '*.mp3' -size +0 | wc -l)
    # log.txt is UTF-16LE with CR LF line ends.
    blocks=$(iconv -f UTF-16LE -t UTF-8 "$log" | tr -d '\r' | grep '^File #' | tr '\n' ' ')
    expected=$(for i in $(seq 1 "$clips"); do printf 'File #%s ' "$i"; done)
    whole=yes
    # Every block holds, right after its "File #N", the path of clip N.
    for i in $(seq 1 "$clips"); do
        iconv -f UTF-16LE -t UTF-8 "$log" | tr -d '\r' | grep -A1 -x "File #$i" |
            grep -qx "$work/clip$i.mp4" || whole=no
    done
    printf 'Threads=%s (shown "%s"): %.1f s, %s of %s outputs, blocks in order: %s, whole: %s\n' \
        "$stored" "$((stored + 1))" "${wall[$stored]}" "$written" "$clips" \
        "$([ "$blocks" = "$expected" ] && echo yes || echo NO)" "$whole"
    [ "$written" -eq "$clips" ] && [ "$blocks" = "$expected" ] && [ "$whole" = yes ] || status=1
done
speedup=$(echo "scale=2; ${wall[0]} / ${wall[1]}" | bc)
echo "two at once against one: ${speedup}x (goal >= 1.6)"
exit $status
