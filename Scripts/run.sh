#!/usr/bin/env bash
# Installs what is needed, builds, and runs the host headless on the demonstration script.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/Scripts/install-deps.sh"
bash "$top/Scripts/build.sh" "$top/build"
cmake --build "$top/build" -j "$(nproc)"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
exec "$top/build/Bin/ZelkorVrem" --dedicated
