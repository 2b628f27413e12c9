#!/usr/bin/env bash
# Makes the README's picture: builds a small collection of ZIPs and a DAT for it, starts Tarvolend
# on them under Xvfb as a first start would (no stored layout: the names set the Filename column),
# scans every ZIP with the Scan button, shows the files of one and saves the window as a PNG.
# Usage: scripts/screenshot.sh [OUTPUT.png]        (default: docs/main-window.png)
# BUILD_DIR names the build folder to use (default build-release; configured and built as needed);
# KEEP_WORK=1 leaves the collection and the program's output in their temporary folder.
# Needs xvfb-run, xdotool, xprop and xwininfo, xwd, netpbm and python3 (scripts/install-deps.sh installs them);
# openbox, when present, draws the window's frame. Fails when the window never shows, or when the
# picture lacks the verdict colours a scan paints.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# ---- inside the X server ------------------------------------------------------------------------
if [ "${1:-}" = "--inside" ]; then
  exe=$2 work=$3 out=$4
  if command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    trap 'kill $wm 2>/dev/null || true' EXIT
    sleep 1
  fi
  XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp "$exe" >"$work/program.log" 2>&1 &
  app=$!
  # A message box at start-up (a missing ignore list, say) would hold the window back: wait boundedly.
  win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tarvolend - July 2024$' | head -n 1) || true
  if [ -z "$win" ]; then
    echo "screenshot: the main window never showed; the program said:" >&2
    cat "$work/program.log" >&2
    kill $app 2>/dev/null || true
    exit 1
  fi
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
  sleep 0.5

  # The window with its frame (the client area grown by the frame's extents) as $work/window.ppm.
  capture() {
    local info x y width height extents fl fr ft fb
    info=$(xwininfo -id "$win")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/^ *Width: *//p' <<<"$info")
    height=$(sed -n 's/^ *Height: *//p' <<<"$info")
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r fl fr ft fb <<<"${extents:-0,0,0,0}"
    xwd -silent -root | xwdtopnm 2>/dev/null \
      | pnmcut -left $((x - fl)) -top $((y - ft)) -width $((width + fl + fr)) -height $((height + ft + fb)) \
      | pamdepth 255 >"$work/window.ppm"
  }
  # Waits (20 seconds at most) until the window shows the colours a scan paints.
  scanned() {
    for _ in $(seq 40); do
      capture
      python3 "$work/colours.py" "$work/window.ppm" 2>/dev/null && return 0
      sleep 0.5
    done
    return 1
  }

  # Press the Scan button beside Browse (Alt+S, wherever the focus is): with no row selected it
  # scans every row the list shows and leaves the focus in the ZIP list. Then show the files of
  # the fifth row (Ctrl+Home, four times Down, backslash): the ZIP with files missing and extra.
  xdotool key alt+s
  status=0
  if scanned; then
    xdotool key --delay 100 ctrl+Home Down Down Down Down backslash
    sleep 1
    capture
    python3 "$work/colours.py" "$work/window.ppm" || status=1
    pnmtopng -compression 9 "$work/window.ppm" >"$out"
  else
    python3 "$work/colours.py" "$work/window.ppm" || true
    status=1
  fi
  kill $app 2>/dev/null || true
  wait $app 2>/dev/null || true
  exit $status
fi

# ---- set-up -------------------------------------------------------------------------------------
cd "$root"
out=$(realpath -m "${1:-docs/main-window.png}")
build=${BUILD_DIR:-build-release}
for tool in xvfb-run xdotool xprop xwininfo xwd xwdtopnm pnmcut pamdepth pnmtopng python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "screenshot: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 2
  fi
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOLEND_TESTS=OFF
fi
cmake --build "$build" --target tarvolend
exe=$root/$build/src/tarvolend

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvolend.XXXXXX")
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/tmp" "$(dirname "$out")"

# The collection: one ZIP for each verdict, and a DAT that catalogues them. Names are made up.
python3 - "$work" <<'PYTHON'
import os, sys, zipfile, zlib

root = sys.argv[1]
zips = os.path.join(root, "collection")
os.makedirs(zips)
WHEN = (1994, 5, 14, 12, 0, 0)

def content(tag, size):
    text = "".join("%s-%d;" % (tag, i) for i in range(size // 4 + 1))
    return text.encode()[:size]

games = {
    "Alpha Invaders (1991)(Nimbus Soft).zip": [("ALPHA.EXE", content("ai-exe", 41213)),
                                               ("ALPHA.DAT", content("ai-dat", 8812)),
                                               ("README.TXT", b"Alpha Invaders\r\n")],
    "Blaster Castle (1992)(Orbit Games).zip": [("CASTLE.EXE", content("bc-exe", 52011)),
                                               ("CASTLE.LVL", content("bc-lvl", 12000))],
    "Comet Rally (1993)(Vexel).zip": [("RALLY.EXE", content("cr-exe", 61234)), ("RALLY.CFG", content("cr-cfg", 211)),
                                      ("TRACKS.DAT", content("cr-trk", 30310))],
    "Dungeon Keyper (1990)(Tin Crow).zip": [("DK.EXE", content("dk-exe", 33030)), ("DK.HLP", content("dk-hlp", 4410))],
    "Echo Run (1994)(Quasar).zip": [("ECHO.EXE", content("er-exe", 70001)), ("ECHO.DAT", content("er-dat", 15360)),
                                    ("ECHO.CFG", content("er-cfg", 128)), ("ORDER.FRM", content("er-frm", 2210))],
    "Fjord Patrol (1995)(Nimbus Soft).zip": [("FJORD.EXE", content("fp-exe", 45500)),
                                             ("FJORD.SND", content("fp-snd", 20480))],
    "Harbor Pilot (1992)(Vexel).zip": [("HARBOR.COM", content("hp-com", 23040)), ("HARBOR.DOC", content("hp-doc", 9001))],
    "Ice Miner (1991)(Tin Crow).zip": [("ICE.EXE", content("im-exe", 38400)), ("ICE.PIC", content("im-pic", 17000))],
    "Jet Courier (1993)(Quasar).zip": [("JET.EXE", content("jc-exe", 44000))],
}

def write_zip(name, entries):
    with zipfile.ZipFile(os.path.join(zips, name), "w", zipfile.ZIP_DEFLATED) as archive:
        for entry, data in entries:
            archive.writestr(zipfile.ZipInfo(entry, WHEN), data)

def files(game, leave_out=()):
    return [f for f in games[game] if f[0] not in leave_out]

for game in ("Alpha Invaders (1991)(Nimbus Soft).zip", "Fjord Patrol (1995)(Nimbus Soft).zip",
             "Harbor Pilot (1992)(Vexel).zip", "Ice Miner (1991)(Tin Crow).zip"):
    write_zip(game, files(game))                                   # perfect
write_zip("bcastle.zip", files("Blaster Castle (1992)(Orbit Games).zip"))       # needs its name
write_zip("Comet Rally (1993)(Vexel).zip", files("Comet Rally (1993)(Vexel).zip", ["RALLY.CFG"]))  # missing
write_zip("Dungeon Keyper (1990)(Tin Crow).zip",                              # extra
          files("Dungeon Keyper (1990)(Tin Crow).zip") + [("CHEATS.TXT", b"type XYZZY for all keys\r\n")])
echo = dict(games["Echo Run (1994)(Quasar).zip"])
write_zip("Echo Run (1994)(Quasar).zip", [                                   # missing and extra
    ("ECHO.EXE", echo["ECHO.EXE"]),                                           # exact
    ("ECHO.DAT", content("er-dat-patched", 15360)),                           # modified
    ("ORDER.TXT", echo["ORDER.FRM"]),                                         # right content, wrong name
    ("ALPHA.DAT", dict(games["Alpha Invaders (1991)(Nimbus Soft).zip"])["ALPHA.DAT"]),  # another game's
    ("FILE_ID.DIZ", b"Echo Run v1.0 - uploaded at the Night Owl BBS\r\n"),     # on the ignore list
])
write_zip("mystery.zip", [("SETUP.EXE", content("my-exe", 9000)), ("DATA.BIN", content("my-bin", 4000))])  # unknown

lines = ["\ufeffTarvolend (", "\tName:Screenshot collection", "\tDescription: made by scripts/screenshot.sh",
         "\tVersion: 1", "\tDate: 2024", "\tAuthor: Tarvolend", "\tHomepage: none", "\tComment: none"]
for game, entries in games.items():
    lines += ["", "game (", '\tname "%s"' % game]
    for entry, data in entries:
        lines.append("\tfile ( name %s size %d date %04d/%02d/%02d %02d:%02d:%02d crc %08x )"
                     % ((entry, len(data)) + WHEN + (zlib.crc32(data),)))
    lines.append(")")
with open(os.path.join(root, "collection.dat"), "w", encoding="utf-8", newline="\r\n") as dat:
    dat.write("\n".join(lines) + "\n")

with open(os.path.join(root, "config", "Tarvolend.conf"), "w") as conf:
    conf.write("[General]\nzipFolders=%s/\ndatFolders=%s\nautoLoadDAT=1\nworkingFolder=%s\n"
               % (zips, os.path.join(root, "collection.dat"), os.path.join(root, "tmp")))
PYTHON

# A scan paints rows green (perfect), red (missing files) and purple (extra files): the window is
# taken once it shows text in each, and the run fails when it never does.
cat >"$work/colours.py" <<'PYTHON'
import sys
data = open(sys.argv[1], "rb").read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    start = pos
    while not data[pos:pos + 1].isspace():
        pos += 1
    fields.append(data[start:pos])
pixels = data[pos + 1:]
present = set(pixels[i:i + 3] for i in range(0, len(pixels), 3))
# Text is smoothed, so its pixels come near the colour rather than on it.
wanted = {"green": (0, 0x99, 0), "red": (0xff, 0, 0), "purple": (0xff, 0, 0xff)}
def near(rgb, colour):
    return all(abs(a - b) <= 40 for a, b in zip(rgb, colour))
lacking = [name for name, colour in wanted.items() if not any(near(rgb, colour) for rgb in present)]
if fields[0] != b"P6" or lacking:
    sys.exit("screenshot: the picture lacks the scan's colours: %s" % ", ".join(lacking or ["(not a P6 image)"]))
PYTHON
xvfb-run -a -s "-screen 0 1280x860x24 -dpi 96" "$0" --inside "$exe" "$work" "$out"

echo "screenshot: wrote $out"
