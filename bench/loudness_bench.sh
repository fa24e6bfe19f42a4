#!/bin/bash
# Even loudness with the real program, unattended ("reelsmith -a OUT FILES x"): 12 recordings
# of 60 s (a 640x360 picture; a tone over pink noise that stops at 16 kHz, as programme
# material does, from -42 to -8 LUFS) extracted to MP3 two at a time,
# once leaving the loudness as it is and once with "Broadcast (-23 LUFS)". Prints each
# output's integrated loudness and true peak (BS.1770, to a hundredth), the largest distance
# from the target (goal: 0.5 LU, aim 0.2) and the time against the run without loudness
# (goal: at most 1.8 times; the measuring pass reads the sound only), then the size
# estimate's figures (size_estimate_bench) when it is built.
#
#   bench/loudness_bench.sh build/reelsmith [clips (12)] [seconds (60)]
set -euo pipefail

program=$(realpath "${1:?the reelsmith executable}")
clips=${2:-12}
seconds=${3:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export APPDATA="$work/appdata"
settings="$APPDATA/Quenvale/Reelsmith/reelsmith.ini"
mkdir -p "$(dirname "$settings")" "$work/in"

echo "making $clips recordings of $seconds s..."
for i in $(seq 1 "$clips"); do
    # The mix at unity is near -20 LUFS: from -40 to -8 LUFS across the clips.
    gain=$(awk -v i="$i" -v n="$clips" 'BEGIN { printf "%.1f", -20 + 32 * (i - 1) / (n > 1 ? n - 1 : 1) }')
    ffmpeg -hide_banner -nostdin -loglevel error -y \
        -f lavfi -i "sine=frequency=$((200 + 90 * i)):duration=$seconds:sample_rate=48000" \
        -f lavfi -i "anoisesrc=duration=$seconds:color=pink:amplitude=0.08:sample_rate=48000:seed=$i" \
        -f lavfi -i "testsrc2=size=640x360:rate=25:duration=$seconds" \
        -filter_complex "[1:a]lowpass=f=16000[n];[0:a][n]amix=inputs=2:normalize=0,volume=${gain}dB,aformat=channel_layouts=stereo[a]" \
        -map 2:v -map "[a]" -c:v mpeg4 -q:v 5 -c:a aac -b:a 192k "$work/in/recording $i.mkv"
done

# loudness FILE: "integrated true-peak", to a hundredth (loudnorm's summary of the same
# BS.1770 measure; the ebur128 meter rounds to a tenth)
loudness() {
    ffmpeg -hide_banner -nostats -i "file:$1" -map 0:a:0 -af loudnorm=print_format=json -f null - 2>&1 |
        awk -F'"' '/"input_i"/ { i = $4 } /"input_tp"/ { p = $4 } END { print i, p }'
}

# run LOUDNESS-POSITION OUTPUT-FOLDER: seconds taken
run() {
    printf '[Settings]\nThreads=1\nAudioFormat2=0\nAudioBitRate2=7\nLoudness=%s\n' "$1" >"$settings"
    local start end
    start=$(date +%s.%N)
    "$program" --log "$work/log-$1.txt" -a "$2" "$work"/in/*.mkv x >/dev/null 2>&1 || {
        echo "the run with Loudness=$1 failed:" >&2
        cat "$work/log-$1.txt" >&2 2>/dev/null || true
        exit 1
    }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

echo "sources:"
for f in "$work"/in/*.mkv; do printf '  %-18s %s\n' "$(basename "$f")" "$(loudness "$f")"; done
plain=$(run 0 "$work/plain")
even=$(run 1 "$work/even")

echo
echo "outputs with \"Broadcast (-23 LUFS)\" (integrated LUFS, true peak dBFS):"
worst=0
peak_ok=yes
for f in "$work"/even/*.mp3; do
    read -r i p < <(loudness "$f")
    printf '  %-18s %6s  %6s\n' "$(basename "$f")" "$i" "$p"
    worst=$(awk -v w="$worst" -v i="$i" 'BEGIN { d = i + 23; d = d < 0 ? -d : d; print (d > w ? d : w) }')
    awk -v p="$p" 'BEGIN { exit !(p > -1.0) }' && peak_ok=no
done
count=$(find "$work/even" -name '*.mp3' | wc -l)
echo
echo "files:                  $count of $clips converted"
echo "largest distance:       $worst LU from -23 LUFS (goal 0.5, aim 0.2)"
echo "every true peak <= -1:  $peak_ok"
echo "time without loudness:  $plain s"
echo "time with loudness:     $even s"
awk -v a="$plain" -v b="$even" 'BEGIN { printf "ratio:                  %.2f (goal at most 1.80)\n", b / a }'

estimate="$(dirname "$program")/bench/size_estimate_bench"
if [ -x "$estimate" ]; then
    echo
    echo "the size estimate (size_estimate_bench):"
    "$estimate"
else
    echo
    echo "(build size_estimate_bench for the size estimate's figures)"
fi
