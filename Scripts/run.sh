#!/usr/bin/env bash
# Installs what is needed, builds, and runs the host headless on the demonstration script twice:
# the second run starts with the setting the first one changed and saved. The build has made
# the level Levels/ZT_Room.wld from its text source; its report comes first. Then a game across
# two processes: a dedicated server on the level and a client that joins it and walks, each
# with its own log, for about 15 s; it fails when the client did not join or the machines'
# synchronisation checks disagreed, or the client's player did not drop onto the hall's floor,
# went through its far wall or stopped walking. Last the game itself: a dedicated server on the
# game's level, checking the whole game's state, and a client whose player walks over the
# shotgun and fires it with its first-person weapon hidden (a display setting the shared game
# never follows).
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
"$top/build/Bin/ZelkorVrem" --dedicated --exec 'Echo("con_iLastLines kept from the first run:\n"); con_iLastLines;'

echo "=== a dedicated server on Levels/ZT_Room.wld and a client walking on it ==="
logs=$(mktemp -d)
# A dedicated server of the host HOST on WORLD for SERVER seconds and a client on it running
# SCRIPT for CLIENT seconds, their consoles in $logs/NAME-server.txt and $logs/NAME-client.txt,
# with the settings SERVER_EXEC and CLIENT_EXEC (none when not given); shows the lines that
# matter (the client's by the pattern SHOWN) and fails unless the client joined and the
# machines' synchronisation checks agreed.
serve_and_join() {
  local host=$1 world=$2 script=$3 seconds_server=$4 seconds_client=$5 name=$6 shown=$7
  local server_exec=${8:-} client_exec=${9:-}
  local port server
  port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$host" --dedicated --no-persist --game-id ZelkorServer --log Server \
    --exec "net_iPort=$port; ser_bReportSyncOK=1; cmd_cmdOnTick=\"ZV_ReportEachSecond();\"; $server_exec" \
    --world "$world" --seconds "$seconds_server" > "$logs/$name-server.txt" 2>&1 &
  server=$!
  sleep 1
  "$host" --no-persist --game-id ZelkorClient --log Client \
    --exec "net_iPort=$port; $client_exec" --script "$script" --client 127.0.0.1 --seconds "$seconds_client" \
    > "$logs/$name-client.txt" 2>&1 || true
  wait "$server" || true
  echo "--- server (console in $logs/$name-server.txt):"
  grep -E "CRC check OK|joined|left|SYNCBAD|^ZV t=" "$logs/$name-server.txt" || true
  echo "--- client (console in $logs/$name-client.txt):"
  grep -E "Sending|joined|Disconnected|$shown" "$logs/$name-client.txt" || true
  if ! grep -q "CRC check OK" "$logs/$name-server.txt" || ! grep -q "  joined" "$logs/$name-client.txt"; then
    echo "run.sh: the client did not join the server on $world" >&2
    exit 1
  fi
  if grep -q SYNCBAD "$logs/$name-server.txt" "$logs/$name-client.txt"; then
    echo "run.sh: the machines' synchronisation checks disagreed on $world" >&2
    exit 1
  fi
}

serve_and_join "$top/build/Bin/ZelkorVrem" Levels/ZT_Room.wld Scripts/Walk.ini 17 14 walk "^ZV"
# the client's player walks: on both machines, from one second after it joined, it stands on
# the hall's floor (y -1, 1 m below its start), never passes the far wall (z 6 less its
# half-width) and is still moving along x at the end
check=$(python3 - "$logs/walk-server.txt" "$logs/walk-client.txt" <<'PY'
import re, sys
for path in sys.argv[1:]:
    reports = [(float(t), float(x), float(y), float(z)) for t, x, y, z in
               re.findall(r"^ZV t=([-\d.]+) .*? p0=\(([-\d.]+),([-\d.]+),([-\d.]+)\)", open(path).read(), re.M)]
    name = "server" if path.endswith("server.txt") else "client"
    if len(reports) < 3:
        print("the %s reported the player %d times" % (name, len(reports)))
        continue
    settled = [r for r in reports if r[0] >= reports[0][0] + 1.0]
    astray = [r for r in settled if abs(r[2] + 1.0) > 0.0101 or r[3] > 5.51]
    if astray:
        print("the %s has the player at (%.2f,%.2f,%.2f) at %.2f s, off the floor or beyond the wall" %
              (name, astray[0][1], astray[0][2], astray[0][3], astray[0][0]))
    elif len(settled) < 2 or settled[-1][1] == settled[-2][1]:
        print("the %s has the player not moving along x at the end" % name)
    else:
        print("OK %s (%.2f,%.2f,%.2f) to (%.2f,%.2f,%.2f)" % ((name,) + reports[0][1:] + reports[-1][1:]))
PY
)
echo "$check"
if echo "$check" | grep -qv "^OK"; then
  echo "run.sh: the client's player did not stand, stop at the wall and walk as it should" >&2
  exit 1
fi
echo "=== the client joined, its player dropped to the floor and walked to the wall, and both machines agreed ==="

echo "=== the game: a dedicated server on the game's level Levels/Z1_Hall.wld and a client whose player takes the shotgun and fires, its weapon hidden ==="
game="$top/build/Game/Bin/ZelkorVrem"
tail -n 1 "$top/build/Game/Levels/Z1_Hall.txt"
serve_and_join "$game" Levels/Z1_Hall.wld Scripts/Shotgun.ini 14 11 game "^ZV [a-z]" \
  "ser_iExtensiveSyncCheck=2;" "hud_bShowWeapon=0;"
# the machines report the same players alike at the same ticks, and the player fired the shotgun
check=$(python3 - "$logs/game-server.txt" "$logs/game-client.txt" <<'PY'
import re, sys
reports = [dict(re.findall(r"^(ZV t=[-\d.]+) (.*)$", open(path).read(), re.M)) for path in sys.argv[1:]]
common = [t for t in reports[1] if t in reports[0] and " p" in reports[1][t]]
differ = [t for t in common if reports[0][t] != reports[1][t]]
fired = re.search(r"^ZV took the shotgun and fired: .*weapon=4 ammo=(\d+)", open(sys.argv[2]).read(), re.M)
if len(common) < 3 or differ:
    print("the machines' reports differ at %s" % (differ[:1] or "too few ticks"))
elif not fired:
    print("the client's player did not take the shotgun")
else:
    print("OK %d reports alike; the shotgun left with %s shells" % (len(common), fired.group(1)))
PY
)
echo "$check"
if echo "$check" | grep -qv "^OK"; then
  echo "run.sh: the game's client did not play as it should" >&2
  exit 1
fi
echo "=== the game's client joined, took the shotgun and fired, and both machines agreed ==="
