#!/usr/bin/env bash
# Compares the host's two captures of the same span at the window's 1024 x 768: into a folder
# of PNG frames and a WAV file, and into one MP4 file. Builds the host in Release (as play.sh
# does), runs each capture RUNS times (default 3) one after the other, and prints the frames a
# second of each run, the medians and their ratio (MP4 / PNG), and how often the drawing waited
# for the video encoder. Under Xvfb when no display is set; BUILD names another build folder.
#   scripts/bench-capture.sh            # 16 s to 26 s at 10 frames a second
#   RUNS=5 scripts/bench-capture.sh --from 30 --to 60
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
build="${BUILD:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIMBREL_TESTS=OFF >/dev/null
cmake --build "$build" --target host >/dev/null


span=("$@")
[[ $# -gt 0 ]] || span=(--from 16 --to 26)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
display=()
[[ -n "${DISPLAY:-}" ]] || display=(xvfb-run -a -s "-screen 0 1280x1024x24")

# The rate a capture's last progress line gives ("frame 100 of 100, 11.8 a second, ...").
capture() {
    (cd "$root" && "${display[@]}" "$build/host/host" --windowed --capture "$1" --fps 10 "${span[@]}") 2>&1 |
        tr '\r' '\n' > "$work/log"
    grep -o '[0-9.]* a second' "$work/log" | tail -n 1 | cut -d' ' -f1
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

png=() mp4=()
for ((run = 1; run <= ${RUNS:-3}; ++run)); do
    png+=("$(capture "$work/frames")")
    mp4+=("$(capture "$work/demo.mp4")")
    echo "run $run: PNG ${png[-1]} frames a second, MP4 ${mp4[-1]}; $(grep 'waited' "$work/log" | cut -d' ' -f2-)"
    rm -rf "$work/frames" "$work/demo.mp4"
done
pngMedian=$(printf '%s\n' "${png[@]}" | median)
mp4Median=$(printf '%s\n' "${mp4[@]}" | median)
awk -v png="$pngMedian" -v mp4="$mp4Median" \
    'BEGIN { printf "median: PNG %s, MP4 %s frames a second; MP4 / PNG %.2f\n", png, mp4, mp4 / png }'
