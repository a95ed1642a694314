"""Checks of an offline render of the whole show (see show_render.sh)."""
import struct
import sys
import wave
from pathlib import Path

from pngs import png_rgb

PROGRESS = "eat mem/calc/init sound/load module/start sonz"
BANNER = "zorbeline - thanks for watching - bye!"
REFRESH = 800 * 449 / 25.175e6  # seconds per displayed frame in mode 13h

# Scene k ends at the first test of its loop that finds the music here (scene 5: and Row <= 30).
END_ORDER = {1: 7, 2: 8, 3: 10, 4: 12, 5: 15, 6: 16, 7: 20, 8: 25}
# The longest a frame of each scene takes, in refreshes, so how long after the music reached
# its end the scene may still run: one retrace for the paced scenes, the flash passes for 5
# and 6 (five retraces each, three or four of them), a few for the unthrottled ones.
FRAME_REFRESHES = {1: 2, 2: 6, 3: 6, 4: 2, 5: 3 * 5 + 2, 6: 4 * 5 + 2, 7: 6, 8: 2}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read_trace(folder):
    rows = []
    lines = (folder / "trace.tsv").read_text().splitlines()
    check(lines[0] == "frame\tseconds\torder\trow\tscene", "trace header: " + lines[0])
    for line in lines[1:]:
        frame, seconds, order, row, scene = line.split("\t")
        rows.append((int(frame), float(seconds), int(order), int(row), int(scene)))
    return rows


def main():
    first, first_out, second, second_out, last = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3]), Path(
        sys.argv[4]), int(sys.argv[5])

    console = first_out.read_text()
    check(console == PROGRESS + "\n" + BANNER + "\n\n", "console text: %r" % console)

    rows = read_trace(first)
    check(len(rows) > 0 and rows[-1][0] == last, "trace rows")
    check([r[0] for r in rows] == list(range(len(rows))), "frames are numbered 0, 1, 2, ... in the trace")

    # Scenes in order, each present, never going back.
    scenes = [r[4] for r in rows]
    check(scenes == sorted(scenes), "scenes go back somewhere")
    check(sorted(set(scenes)) == list(range(1, 10)), "scenes seen: %s" % sorted(set(scenes)))

    for k in range(1, 9):
        mine = [r for r in rows if r[4] == k]
        after = [r for r in rows if r[4] == k + 1]
        if not mine or not after:
            continue
        change = after[0]

        def met(r):
            return r[2] >= END_ORDER[k] and (k != 5 or r[3] <= 30)

        first_met = next((r for r in mine + [change] if met(r)), None)
        check(first_met is not None, "scene %d ended before its end condition was met" % k)
        if first_met is None:
            continue
        late = change[1] - first_met[1]
        check(late <= (FRAME_REFRESHES[k] + 1) * REFRESH + 1e-9,
              "scene %d ran on %.3f s after its end condition was met at %.3f s" % (k, late, first_met[1]))
        print("scene %d -> %d at frame %d (%.3f s, order %d row %d), %.3f s after the music reached its end"
              % (k, k + 1, change[0], change[1], change[2], change[3], late))

    fade = [r for r in rows if r[4] == 9]
    check(len(fade) == 129, "the closing fade lasted %d frames, not 129" % len(fade))
    check(rows[-1][4] == 9, "the last frame is not the fade's")

    # The last frame is black, the first one of the second run equals the first run's.
    last_png = second / ("frame%06d.png" % last)
    check(last_png.exists(), "no PNG of the last frame")
    if last_png.exists():
        check(set(png_rgb(last_png)) == {0}, "the last frame is not black")
    for name in ["trace.tsv", "audio.wav", "frame000000.png"]:
        check((first / name).read_bytes() == (second / name).read_bytes(), "%s differs between the runs" % name)
    check(second_out.read_text() == console, "console text differs between the runs")

    # Sound in every scene: the loudest sample of each scene's stretch of audio.wav.
    with wave.open(str(first / "audio.wav")) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        frames = w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
    check(abs(len(samples) / channels / rate - rows[-1][1]) < 0.5,
          "audio.wav lasts %.2f s, the frames %.2f s" % (len(samples) / channels / rate, rows[-1][1]))
    for k in range(1, 10):
        mine = [r for r in rows if r[4] == k]
        if not mine:
            continue
        start, end = int(mine[0][1] * rate) * channels, int(mine[-1][1] * rate) * channels
        part = samples[start:end]
        peak = max((abs(s) for s in part), default=0)
        print("scene %d: %.2f s to %.2f s, audio peak %d" % (k, mine[0][1], mine[-1][1], peak))
        check(peak > 1000, "scene %d is nearly silent (peak %d)" % (k, peak))

    if failures:
        for f in failures:
            print("FAIL: " + f)
        sys.exit(1)
    print("show render: all checks passed")


main()
