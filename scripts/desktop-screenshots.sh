#!/usr/bin/env bash
# desktop-screenshots.sh [OUTPUT_FOLDER]: starts the real desktop program
# under a virtual X server, drives it with keys as a user would, and writes
# PNG screenshots into OUTPUT_FOLDER (default build/screenshots), once in a
# light and once in a dark palette. Not part of CI.
#
# The dark palette comes from Qt's own means, not from the program: the
# standard -platformtheme argument loads the qt6ct platform theme, whose
# settings (a folder of its own, named by XDG_CONFIG_HOME) pick its "darker"
# colour scheme. The light run uses Qt's plain Fusion palette.
#
# Each screen is a function scene_NAME APPEARANCE; add new ones to SCENES.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$top/build/screenshots}" && cd "${1:-$top/build/screenshots}" && pwd)"
build="$top/build/release"

bash "$top/scripts/install-deps.sh" xvfb xdotool imagemagick fonts-dejavu-core qt6-qpa-plugins qt6ct
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE= >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-6}" --target quorvel >/dev/null
program="$build/desktop/ui/quorvel"
# ImageMagick's own import; /usr/local/bin may hold something else by that name.
import=/usr/bin/import

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# A display number that no X server uses.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The qt6ct settings of the dark run.
mkdir -p "$work/dark-config/qt6ct"
cat >"$work/dark-config/qt6ct/qt6ct.conf" <<EOF
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
standard_dialogs=default
style=Fusion
EOF

# Fixtures the scenes open: a file that is no session, and a generated pair of
# backup trees of a million files a side (kept between runs with the
# benchmarks' trees), large enough that its scan is still running when shot.
printf '{ this is not a session' >"$work/broken.qvsession"
pair="${QV_BENCH_DATA:-/work/bench-data}/pair-1000000"
if [ ! -f "$pair/manifest.json" ]; then
    rm -rf "$pair"
    echo "making $pair" >&2
    python3 "$top/bench/generate-tree.py" pair "$pair" --files 1000000 >&2
fi

# start APPEARANCE: starts the program in that palette and waits for its window.
start() {
    if [ "$1" = dark ]; then
        XDG_CONFIG_HOME="$work/dark-config" "$program" -platformtheme qt6ct >"$work/app-$1.log" 2>&1 &
    else
        "$program" -style Fusion >"$work/app-$1.log" 2>&1 &
    fi
    app_pid=$!
    main_window=$(wait_for_window 'Quorvel')
    sleep 0.5
}

# focus_main: gives the main window the keyboard focus again; there is no
# window manager to hand it back when a dialog closes.
focus_main() {
    xdotool windowfocus --sync "$main_window"
    sleep 0.2
}

stop() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

# window_ids TITLE: the ids of the program's visible windows of that title
# (Qt adds " — Quorvel" to the titles of all but the main window); xdotool
# takes a pattern, so the title's own brackets and dots are escaped.
window_ids() {
    local title
    # shellcheck disable=SC2016 # a sed expression, not the shell's
    title=$(printf '%s' "$1" | sed 's/[][\.*^$(){}+?|]/\\&/g')
    xdotool search --all --onlyvisible --pid "$app_pid" --name "^$title( — Quorvel)?\$" 2>/dev/null
}

# wait_for_window TITLE: prints the id of the program's visible window of that title.
wait_for_window() {
    local id=""
    for _ in $(seq 100); do
        id=$(window_ids "$1" | tail -n 1 || true)
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "no window titled $1" >&2; cat "$work"/app-*.log >&2; exit 1; }
    echo "$id"
}

# shoot_window TITLE NAME: a PNG of that window alone.
shoot_window() {
    local id
    id=$(wait_for_window "$1")
    sleep 0.4
    "$import" -window "$id" "$out/$2.png"
    echo "$out/$2.png"
}

# shoot_screen NAME: a PNG of the whole screen (for menus, which are windows of their own).
shoot_screen() {
    sleep 0.4
    "$import" -window root "$out/$1.png"
    echo "$out/$1.png"
}

keys() { xdotool key --clearmodifiers "$@"; sleep 0.3; }

# wait_until_gone TITLE: waits until no visible window of the program has that title.
wait_until_gone() {
    for _ in $(seq 100); do
        window_ids "$1" >/dev/null || return 0
        sleep 0.1
    done
    echo "window $1 is still open" >&2
    exit 1
}

# pick_folder X Y TITLE PATH: double-clicks the main window at X,Y (a drop
# card), and answers the folder picker TITLE with PATH.
pick_folder() {
    xdotool mousemove --window "$main_window" "$1" "$2" click --repeat 2 --delay 80 1
    wait_for_window "$3" >/dev/null
    sleep 0.3
    xdotool type --delay 5 "$4"
    keys Return
    # A completion list that was open takes the first Return.
    if window_ids "$3" >/dev/null; then
        keys Return
    fi
    wait_until_gone "$3"
}

# wait_until_still: waits until the main window looks the same twice a
# second apart; the scan's busy bar moves for as long as an analysis runs.
wait_until_still() {
    local previous="$work/still-a.png" current="$work/still-b.png"
    "$import" -window "$main_window" "$previous"
    for _ in $(seq 600); do
        sleep 1
        "$import" -window "$main_window" "$current"
        if [ "$(compare -metric AE "$previous" "$current" null: 2>&1 || true)" = 0 ]; then
            return 0
        fi
        mv "$current" "$previous"
    done
    echo "the analysis did not end" >&2
    exit 1
}

scene_welcome() {
    shoot_window 'Quorvel' "welcome-$1"
}

scene_file_menu() {
    keys alt+f
    shoot_screen "file-menu-$1"
    keys Escape
}

scene_settings() {
    keys ctrl+comma
    shoot_window 'Analysis Settings' "settings-$1"
    keys Escape
}

scene_about() {
    keys alt+h Return
    shoot_window 'About Quorvel' "about-$1"
    keys Return
}

scene_open_failed() {
    keys ctrl+o
    wait_for_window 'Open Saved Scan Results' >/dev/null
    sleep 0.3
    xdotool type --delay 5 "$work/broken.qvsession"
    keys Return
    shoot_window 'Open Failed' "open-failed-$1"
    keys Return
}

# Both drop cards lie in the band 97 to 146 pixels below the window's top at
# every font size the two palettes bring; card A on the left, card B on the right.
scene_folders_chosen() {
    pick_folder 250 125 'Select Source A (Reference Folder or Volume)' "$pair/A"
    pick_folder 800 125 'Select Source B (Comparison Folder or Volume)' "$pair/B"
    shoot_window 'Quorvel' "folders-chosen-$1"
}

# The analysis of the generated pair takes little more than a second, so the
# overlay is taken with no wait beyond the usual settling one, while the
# first scan is at work.
scene_scanning() {
    keys ctrl+r
    shoot_window 'Quorvel' "scanning-$1"
}

scene_dashboard() {
    wait_until_still
    shoot_window 'Quorvel' "dashboard-$1"
}

# click X Y: clicks the main window at X,Y.
click() {
    xdotool mousemove --window "$main_window" "$1" "$2" click 1
    sleep 0.5
}

# Where the decision studio's controls lie in the main window; the dark
# palette's larger font moves them down (and the action buttons right).
studio_point() {
    case "$1-$2" in
        light-auto_stage) echo 750 361 ;;
        dark-auto_stage) echo 630 389 ;;
        light-plan) echo 1100 361 ;;
        dark-plan) echo 1075 389 ;;
        light-second_row) echo 150 540 ;;
        dark-second_row) echo 150 575 ;;
        light-keep_b) echo 814 510 ;;
        dark-keep_b) echo 893 540 ;;
    esac
}

# The studio with every exact duplicate staged for deletion by its automatic
# rule, and the second one changed by hand to keep B and delete A.
scene_studio() {
    keys ctrl+2
    # shellcheck disable=SC2046 # the point is two words
    click $(studio_point "$1" auto_stage)
    sleep 1
    # shellcheck disable=SC2046
    click $(studio_point "$1" second_row)
    # shellcheck disable=SC2046
    click $(studio_point "$1" keep_b)
    shoot_window 'Quorvel' "studio-$1"
}

scene_plan_dialog() {
    # shellcheck disable=SC2046
    click $(studio_point "$1" plan)
    shoot_window 'Staged Action Plan' "plan-dialog-$1"
    keys Escape
}

# layout KEY NAME APPEARANCE: switches the dashboard to a result view by its
# shortcut and shoots it with the first match selected.
layout() {
    keys "ctrl+$1"
    sleep 1
    shoot_window 'Quorvel' "layout-$2-$3"
}

scene_layouts() {
    layout 1 dual-tree "$1"
    layout 2 decision-studio "$1"
    layout 3 linked-tree "$1"
    layout 4 single-tree "$1"
    layout 5 match-list "$1"
    keys ctrl+1
}

SCENES=(welcome file_menu settings about open_failed folders_chosen scanning dashboard layouts studio plan_dialog)

for appearance in light dark; do
    start "$appearance"
    for scene in "${SCENES[@]}"; do
        focus_main
        "scene_$scene" "$appearance"
    done
    stop
done
echo "screenshots in $out"
