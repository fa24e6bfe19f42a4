#!/bin/bash
# Watch mode of the real program ("reelsmith --watch FOLDER -a OUTPUT --log -"):
#  (a) the processor time the program takes while it watches a folder of 10,000 files in 100
#      sub-folders for 60 s with nothing arriving (goal: under 1 % of one core), and
#  (b) 200 small files dropped into it at once: the time from the last file's arrival to the
#      last output, and each file converted once.
#
#   bench/watch_bench.sh build/reelsmith [files (200)] [idle seconds (60)]
set -euo pipefail

program=$(realpath "${1:?the reelsmith executable}")
files=${2:-200}
idle=${3:-60}
quiet=2
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export APPDATA="$work/appdata"
mkdir -p "$APPDATA/Quenvale/Reelsmith" "$work/watched" "$work/staging"
# Two files at once; a short quiet time so that (b) measures the program, not the wait.
printf '[Settings]\nThreads=1\nWatchQuietSeconds=%s\n' "$quiet" \
    >"$APPDATA/Quenvale/Reelsmith/reelsmith.ini"

echo "making a folder of 10,000 files and $files clips..."
for d in $(seq 1 100); do
    mkdir -p "$work/watched/library$d"
    (cd "$work/watched/library$d" && touch $(seq -f 'note%g.txt' 1 100))
done
ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "sine=duration=0.5" \
    -f lavfi -i "testsrc=size=160x120:rate=10:duration=0.5" -c:v mpeg4 "$work/clip.mp4"
for i in $(seq 1 "$files"); do cp "$work/clip.mp4" "$work/staging/clip$i.mp4"; done

"$program" --log - --watch "$work/watched" -a "$work/watched/out" >"$work/log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do grep -q '^Watching ' "$work/log" && break; sleep 0.1; done
sleep 3 # the first reading of the tree
ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(cpu)
sleep "$idle"
after=$(cpu)
idle_percent=$(awk -v t="$((after - before))" -v hz="$ticks" -v s="$idle" \
    'BEGIN { printf "%.2f", 100 * t / hz / s }')

mv "$work/staging/"*.mp4 "$work/watched/"
arrived=$(date +%s.%N)
status=0
for _ in $(seq 1 6000); do
    [ "$(find "$work/watched/out" -name '*.mp3' 2>/dev/null | wc -l)" -ge "$files" ] && break
    sleep 0.1
done
done_at=$(date +%s.%N)
kill -TERM "$pid"
wait "$pid" || status=$?
pid=
outputs=$(find "$work/watched/out" -name '*.mp3' | wc -l)
taken=$(grep -c "^$work/watched/clip[0-9]*\.mp4\$" "$work/log" || true)

echo
echo "idle, watching 10,000 files for ${idle} s: ${idle_percent} % of one core (goal < 1): $(
    awk -v p="$idle_percent" 'BEGIN { print (p < 1 ? "met" : "MISSED") }')"
echo "$files files at once: last output $(awk -v a="$arrived" -v d="$done_at" \
    'BEGIN { printf "%.1f", d - a }') s after the last arrival (of which ${quiet} s the quiet time)"
echo "outputs: $outputs of $files, files taken up: $taken, exit status on SIGTERM: $status"
[ "$outputs" -eq "$files" ] && [ "$taken" -eq "$files" ] && [ "$status" -eq 0 ]
