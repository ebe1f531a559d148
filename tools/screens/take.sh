#!/bin/sh
# Writes the README's screenshots (docs/screens/, 1280x720) with the Release build, offscreen.
# Usage: tools/screens/take.sh [build/release]
set -e
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
game="$repo/${1:-build/release}/app/ironwing"
out="$repo/docs/screens"
tmp=$(mktemp -d)
mkdir -p "$out"
export SDL_VIDEODRIVER=offscreen
shot() { # name, seconds, args... (at $size, with the insets $notch)
    name=$1 at=$2
    shift 2
    rm -rf "$tmp/data"
    "$game" --headless --window "${size:-1280x720}" --safe-area "${notch:-0,0,0,0}" --ads none --data-dir "$tmp/data" \
        --quiet --screenshot "$out/$name.png" --at "$at" --seconds "$at" "$@"
}
shot robots_lineup 0.5 --scene model_view
shot vehicles 0.3 --scene vehicle_view
shot people 1.0 --scene people_view
shot machines 0.3 --scene machines_view
shot cast 0.3 --scene cast_view
shot riders 0.5 --scene riders_view
i=0
for robot in ironwing hawk titan; do
    shot "select_$robot" 8.5 --script "$here/select$i.txt"
    i=$((i + 1))
done
# These are timed on the run at 30 frames a second (aiming, the fall and the blast).
shot level0_aiming 11.8 --level 0 --frame-time 0.0333333 --script "$here/level0_aiming.txt"
shot transformation 12.55 --level 0 --script "$here/transform.txt"
shot looter_death 13.95 --level 0 --frame-time 0.0333333 --script "$here/looter_death.txt"
shot rocket_explosion 12.72 --level 0 --frame-time 0.0333333 --script "$here/rocket_explosion.txt"
shot bike_chase 11 --level 11 --script "$here/bike_chase.txt"
shot jet_level6 6 --level 6 --script "$here/jet_level6.txt"
shot pigeon_level2 3.5 --level 2 --script "$here/pigeon.txt"
shot forklift_level19 4.8 --level 19 --script "$here/forklift.txt"
shot bike_switch_level10 3.3 --level 10 --script "$here/bike_switch.txt"
shot flying_takeoff 27.75 --level 11 --script "$here/takeoff.txt"
shot landing_level11 33.6 --level 11 --script "$here/landing.txt"
shot bike_fire_level13 22.6 --level 13 --script "$here/bike_fire.txt"
shot gotshot_level8 7.5 --level 8 --script "$here/gotshot.txt"
shot fire_light 1.9 --level 9 --script "$here/fire_light.txt"
# With the house banner, as a player meets these screens.
for name in settings settings_controls settings_graphics settings_touch_layout; do
    shot "$name" 7 --ads demo --script "$here/$name.txt"
done
shot hud_level0 14 --level 0 --ads demo --script "$here/hud_level0.txt"
# The screens laid out for the shape of the screen: 16:9, a 4:3 tablet, a 20:9 phone with a notch.
for shape in "" "4x3 1024x768 0,0,0,0" "20x9 2400x1080 110,0,110,63"; do
    set -- $shape
    suffix=${1:+_$1} size=${2:-1280x720} notch=${3:-0,0,0,0}
    shot "level_selection$suffix" 6.5 --ads demo --script "$here/level_selection.txt"
    shot "robot_selection$suffix" 8.5 --ads demo --script "$here/robot_selection.txt"
    shot "tutorial$suffix" 3.5 --level 18 --ads demo --script "$here/tutorial.txt"
    shot "level_failed_opening$suffix" 12.8 --level 0 --ads demo --script "$here/level_fail.txt"
    shot "level_failed$suffix" 14.2 --level 0 --script "$here/level_fail.txt" # no interstitial over it
done
size= notch=
rm -rf "$tmp"
