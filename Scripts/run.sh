#!/usr/bin/env bash
# Installs what is needed, builds, and runs the host headless on the demonstration script twice:
# the second run starts with the setting the first one changed and saved. The build has made
# the level Levels/ZT_Room.wld from its text source; its report comes first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/Scripts/install-deps.sh"
bash "$top/Scripts/build.sh" "$top/build"
cmake --build "$top/build" -j "$(nproc)"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
echo "=== the level built from Levels/ZT_Room.zlv ==="
tail -n 2 "$top/build/Levels/ZT_Room.txt"
"$top/build/Bin/ZelkorVrem" --dedicated --script Scripts/Demo.ini
echo "=== second run: the persistent setting comes back ==="
exec "$top/build/Bin/ZelkorVrem" --dedicated --exec 'Echo("con_iLastLines kept from the first run:\n"); con_iLastLines;'
