#!/bin/bash
# Converting on several computers against this computer alone: 12 clips extracted to MP3 and
# converted to MP4/H.264, (a) here with two files at once ("Threads" shown "2"), (b) through
# GNU Parallel over two ssh logins to an sshd of this script's own on 127.0.0.1, one file at
# a time each. Both are unattended runs of the real program; (b) includes copying every
# source to the "host" and every output back. Prints both wall times and (b) / (a).
#
#   bench/farm_bench.sh [--login-files] build/reelsmith [clips (12)] [seconds each (60)]
#
# Needs parallel, rsync, ssh, sshd and ssh-keygen, and the right to create /run/sshd.
set -euo pipefail

skip_login_files=yes
if [ "${1:-}" = --login-files ]; then skip_login_files=; shift; fi
program=$(realpath "${1:?the reelsmith executable}")
clips=${2:-12}
seconds=${3:-60}
work=$(mktemp -d)
sshd_pid=
cleanup() {
    [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen APPDATA="$work/appdata"
mkdir -p "$APPDATA/Quenvale/Reelsmith"

# The "remote computers": logins to an sshd of our own, keys made here.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized"
mkdir -p /run/sshd
cat > "$work/sshd_config" <<CONF
ListenAddress 127.0.0.1:$port
HostKey $work/host_key
AuthorizedKeysFile $work/authorized
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile none
LogLevel ERROR
# A login here runs root's start-up files, which on a development machine may start
# language managers (0.6 s a login on ours); a farm account has a plain shell. Bash reads
# them for ssh logins only at the first shell level, so this skips them. --login-files
# keeps them.
${skip_login_files:+SetEnv SHLVL=1}
CONF
cat > "$work/ssh_config" <<CONF
Host *
  IdentityFile $work/user_key
  IdentitiesOnly yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
  BatchMode yes
  ControlMaster auto
  ControlPath $work/cm-%C
  ControlPersist 30
CONF
"$(command -v sshd || echo /usr/sbin/sshd)" -D -e -f "$work/sshd_config" &
sshd_pid=$!
for _ in $(seq 50); do
    ssh -F "$work/ssh_config" -p "$port" 127.0.0.1 true 2>/dev/null && break
    sleep 0.2
done
login="ssh -F $work/ssh_config -p $port 127.0.0.1"
# Two logins to the same machine: parallel counts them as two computers.
printf '1/%s\n1/ssh -o ServerAliveInterval=60 -F %s -p %s 127.0.0.1\n' "$login" "$work/ssh_config" "$port" > "$work/computers"

echo "making $clips clips of $seconds s (640x360, stereo)..."
ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=640x360:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" -ac 2 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/clip1.mp4"
sources=("$work/clip1.mp4")
for i in $(seq 2 "$clips"); do
    cp "$work/clip1.mp4" "$work/clip $i.mp4"
    sources+=("$work/clip $i.mp4")
done

status=0
run() { # name job settings-lines
    local out="$work/out-$1"
    mkdir -p "$out"
    printf '[Settings]\r\n%s' "$3" > "$APPDATA/Quenvale/Reelsmith/reelsmith.ini"
    local start end
    start=$(date +%s.%N)
    ${FARM_BENCH_WRAP:-} "$program" "$2" "$out" "${sources[@]}" x >/dev/null 2>&1 || { echo "$1: exit status $?"; status=1; }
    end=$(date +%s.%N)
    local written
    written=$(find "$out" -type f -size +0 | wc -l)
    [ "$written" -eq "$clips" ] || { echo "$1: $written of $clips outputs"; status=1; }
    echo "$end - $start" | bc
}

for job in ${FARM_BENCH_JOBS:-mp3 h264}; do
    if [ $job = mp3 ]; then flag=-a; settings=''; else flag=-v; settings=$'VideoFormat2=4\r\nVideoEncoder2=1\r\n'; fi
    here=$(run "$job-here" $flag "${settings}Threads=1"$'\r\n')
    farm=$(run "$job-farm" $flag "${settings}Hosts=$work/computers"$'\r\n'"RemoteProgram=$program"$'\r\n')
    printf '%-5s here, 2 at once: %6.1f s   two ssh logins, 1 each: %6.1f s   ratio %.2f (goal <= 1.25)\n' \
        "$job" "$here" "$farm" "$(echo "scale=3; $farm / $here" | bc)"
done
exit $status
