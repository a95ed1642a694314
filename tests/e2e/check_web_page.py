"""The site in headless Chromium (see web_page.sh): the show's page run fast against the
desktop render of the same seed, the show in real time, and the module page."""
import argparse
import base64
import functools
import http.server
import os
import socket
import struct
import sys
import tempfile
import threading
import time
import wave
from pathlib import Path

from pngs import png_rgb
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

BANNER = "zorbeline - thanks for watching - bye!"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition


class Site:
    """The site on a free port of `host` (localhost by default), served from a thread."""

    def __init__(self, folder, host="127.0.0.1"):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((host, 0), functools.partial(Quiet, directory=str(folder)))
        self.url = f"http://{host}:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()


def outside_address():
    """This machine's address on its network, or None: pages from there are not a secure
    context, so the browser offers them no audio worklet."""
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            probe.connect(("192.0.2.1", 9))  # a documentation address: nothing is sent
            address = probe.getsockname()[0]
    except OSError:
        return None
    return None if address.startswith("127.") else address


def browser(chromium, chromedriver, profile):
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--window-size=1024,768"]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(chromedriver), options=options)


def page_state(driver, fields):
    return driver.execute_script(
        "const s = ZorbelinePage.state; return [" + ", ".join("s." + f for f in fields) + "];")


def wait_for(driver, condition_js, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if driver.execute_script("return Boolean(" + condition_js + ");"):
            return True
        time.sleep(0.1)
    check(False, f"{what}: not within {seconds} s")
    return False


def bytes_of(driver, expression):
    """A typed array of the page, as bytes (through base64)."""
    text = driver.execute_script("""
        const a = """ + expression + """;
        const b = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
        let s = '';
        for (let i = 0; i < b.length; i += 32768) s += String.fromCharCode.apply(null, b.subarray(i, i + 32768));
        return btoa(s);""")
    return base64.b64decode(text)


def console_errors(driver):
    return [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def fast_run(driver, site, desktop, seed, seconds, frames, keep_sound):
    query = f"index.html?fast&seed={seed}&seconds={seconds}&frames={','.join(map(str, frames))}&keep-sound={keep_sound}"
    start = time.monotonic()
    driver.get(site.url + query)
    if not wait_for(driver, "ZorbelinePage.state.ended", 120, "fast run to its end"):
        return
    wall = time.monotonic() - start
    ready, first, virtual, code, messages = page_state(driver, ["readyMs", "firstFrameMs", "virtualSeconds",
                                                                "exitCode", "messages"])
    print(f"fast run: {virtual:.1f} virtual seconds in {wall:.1f} s ({virtual / wall:.0f}x real time); "
          f"page ready after {ready:.0f} ms, first frame after {first:.0f} ms")
    check(code == 0, f"fast run: exit code {code}")
    check(not messages, f"fast run: the page says {messages}")
    check(first is not None and first < 2000, f"fast run: first frame after {first} ms (at most 2000)")
    for n in frames:
        rgba = bytes_of(driver, f"ZorbelinePage.state.frames[{n}]")
        png = desktop / f"frame{n:06d}.png"
        if not check(png.exists(), f"the desktop render has no {png.name}"):
            continue
        rgb = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
        desk = png_rgb(png)
        same = rgb == desk
        where = next((i // 3 for i in range(min(len(rgb), len(desk))) if rgb[i] != desk[i]), None)
        check(same, f"frame {n}: the page's picture differs from the desktop's (first at pixel {where})")
    print(f"frames {', '.join(map(str, frames))}: compared with the desktop's PNGs")
    sound = bytes_of(driver, "ZorbelinePage.state.sound")
    with wave.open(str(desktop / "audio.wav")) as w:
        check(w.getframerate() == 44100 and w.getnchannels() == 2 and w.getsampwidth() == 2,
              "audio.wav is not 16-bit stereo at 44,100 Hz")
        desk = w.readframes(int(keep_sound * 44100))
    check(len(sound) == len(desk), f"sound: the page kept {len(sound)} bytes, the desktop's first "
                                   f"{keep_sound} s are {len(desk)}")
    if sound != desk:
        first_diff = next(i for i in range(min(len(sound), len(desk))) if sound[i] != desk[i]) // 4
        check(False, f"sound: the page's first {keep_sound} s differ from audio.wav from frame {first_diff}")
    else:
        loud = max(abs(v) for v in struct.unpack(f"<{len(sound) // 2}h", sound))
        check(loud > 1000, f"sound: the first {keep_sound} s are nearly silent (peak {loud})")
        print(f"sound: the first {keep_sound} s equal audio.wav sample for sample (peak {loud})")


def start_show(driver, url, output):
    """Opens the show's page, starts it with a click and waits for its first frame; the
    sound must come through `output`."""
    driver.get(url)
    wait_for(driver, "ZorbelinePage.state.readyMs !== null", 30, "the show's page to load")
    ActionChains(driver).move_to_element(driver.find_element(By.ID, "start")).click().perform()
    if not wait_for(driver, "ZorbelinePage.state.firstFrameMs !== null", 20, "the first frame after the start"):
        return False
    kind = page_state(driver, ["soundOutput"])[0]
    return check(kind == output, f"the sound goes through {kind}, not {output}")


def keeping_time(driver, what, window):
    """Virtual against wall time and the frames presented over `window` seconds."""
    driver.execute_script("window.displayFrames = 0; (function tick() { ++window.displayFrames; "
                          "requestAnimationFrame(tick); })();")
    time.sleep(1)
    sample = "return [performance.now(), ZorbelinePage.state.virtualSeconds, ZorbelinePage.state.framesPresented, " \
             "window.displayFrames, ZorbelinePage.state.underruns];"
    t0, v0, p0, d0, u0 = driver.execute_script(sample)
    time.sleep(window)
    t1, v1, p1, d1, u1 = driver.execute_script(sample)
    wall = (t1 - t0) / 1000
    virtual = v1 - v0
    presented = (p1 - p0) / wall
    refresh = (d1 - d0) / wall
    print(f"{what}: {virtual:.3f} virtual seconds in {wall:.3f} s ({100 * (virtual / wall - 1):+.2f} %), "
          f"{presented:.1f} frames presented a second at {refresh:.1f} display frames a second, "
          f"{u1 - u0} underruns ({u1} since the start)")
    check(abs(virtual / wall - 1) <= 0.02, f"{what}: virtual time ran {virtual / wall:.4f}x the wall clock")
    check(presented >= 0.9 * min(70, refresh), f"{what}: {presented:.1f} frames presented a second")


def real_time_run(driver, site, seed, window):
    if not start_show(driver, site.url + f"index.html?seed={seed}", "worklet"):
        return
    keeping_time(driver, "real time", window)
    offsets = sorted(abs(o) for o in driver.execute_script("return ZorbelinePage.state.pictureOffsets;"))
    p99 = offsets[int(0.99 * (len(offsets) - 1))] if offsets else float("inf")
    print(f"real time: each picture against the sound heard then: median {offsets[len(offsets) // 2]:.1f} ms, "
          f"p99 {p99:.1f} ms over {len(offsets)} pictures" if offsets else "real time: no picture offsets")
    check(p99 < 30, f"real time: pictures {p99:.1f} ms off the sound heard (p99; at most 30)")
    ActionChains(driver).double_click(driver.find_element(By.ID, "screen")).perform()
    wait_for(driver, "document.fullscreenElement", 5, "a double-click to go fullscreen")
    # (In fullscreen the browser keeps Escape for leaving it.)
    ActionChains(driver).double_click(driver.find_element(By.ID, "screen")).perform()
    wait_for(driver, "!document.fullscreenElement", 5, "a second double-click to leave fullscreen")
    # Escape ends the show as on the desktop: back to text mode with the banner.
    ActionChains(driver).key_down(Keys.ESCAPE).pause(0.1).key_up(Keys.ESCAPE).perform()
    if wait_for(driver, "ZorbelinePage.state.ended", 10, "the show to end on Escape"):
        code, text = page_state(driver, ["exitCode", "console"])
        check(code == 0, f"Escape: exit code {code}")
        check(text.strip() == BANNER, f"Escape: the page shows {text!r}, not the banner")
        shown = driver.execute_script("return !document.getElementById('console').classList.contains('hidden');")
        check(shown, "Escape: the console with the banner is not on the page")


def script_processor_run(driver, folder, seed, window):
    """The show from the machine's network address, where only a ScriptProcessor plays."""
    address = outside_address()
    if address is None:
        print("no network address: the ScriptProcessor's sound is not tried")
        return
    site = Site(folder, address)
    try:
        if start_show(driver, site.url + f"index.html?seed={seed}", "script-processor"):
            keeping_time(driver, "real time through a ScriptProcessor", window)
    finally:
        site.close()


def module_page(driver, site, module, duration, text_file):
    driver.get(site.url + "player.html")
    wait_for(driver, "ZorbelinePage.state.readyMs !== null", 30, "the module page to load")
    picker = driver.find_element(By.ID, "file")
    picker.send_keys(str(module))
    # A file given without a gesture waits for one before its sound starts.
    wait_for(driver, "!document.getElementById('hint').classList.contains('hidden')", 10,
             "the page to ask for a click before the sound")
    ActionChains(driver).move_to_element(driver.find_element(By.ID, "song-name")).click().perform()
    if not wait_for(driver, "ZorbelinePage.state.song && ZorbelinePage.state.song.elapsed >= 3", 20,
                    f"{module.name} to play for 3 s"):
        return
    song = driver.execute_script("return ZorbelinePage.state.song;")
    loud = 0
    for _ in range(20):
        levels = driver.execute_script("return ZorbelinePage.state.song.levels;")
        loud = max([loud] + levels)
        time.sleep(0.05)
    shown = driver.find_element(By.ID, "song-facts").text
    print(f"module page: {module.name} plays as {song['name']!r}: {shown}; loudest meter {loud}")
    check(song["orders"] > 0 and song["levels"], f"module page: {module.name}: no orders or channels shown")
    check(abs(song["total"] - duration) < 0.01,
          f"module page: {module.name}: its length is {song['total']} s, gf1play --info says {duration}")
    check(loud > 0, f"module page: {module.name}: the meters stay at 0")
    check(not page_state(driver, ["messages"])[0], f"module page: {module.name}: an error is shown")
    ActionChains(driver).send_keys(Keys.SPACE).perform()
    wait_for(driver, "ZorbelinePage.state.song.paused", 5, "Space to pause the song")
    picker.send_keys(str(text_file))
    if wait_for(driver, "ZorbelinePage.state.messages.length > 0", 10, "the error for a text file"):
        shown = driver.find_element(By.ID, "message").text
        check("Unknown module format" in shown, f"module page: a text file shows {shown!r}")
        print(f"module page: a text file shows {shown!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", type=Path, required=True)
    parser.add_argument("--desktop", type=Path, required=True, help="the desktop's --render folder")
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("--frames", required=True, help="frame numbers to compare, comma-separated")
    parser.add_argument("--module", type=Path, required=True)
    parser.add_argument("--duration", type=float, required=True, help="the module's length by gf1play --info")
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--chromedriver", required=True)
    args = parser.parse_args()

    size = sum(f.stat().st_size for f in args.site.iterdir() if f.is_file())
    print(f"site: {size} bytes in {len(list(args.site.iterdir()))} files")
    check(size < 3_000_000, f"the site is {size} bytes (at most 3,000,000)")

    work = Path(tempfile.mkdtemp())
    text_file = work / "notes.txt"
    text_file.write_text("this is not a module\n" * 20)
    site = Site(args.site)
    driver = browser(args.chromium, args.chromedriver, str(work / "profile"))
    try:
        fast_run(driver, site, args.desktop, args.seed, args.seconds,
                 [int(n) for n in args.frames.split(",")], 10)
        real_time_run(driver, site, args.seed, 10)
        script_processor_run(driver, args.site, args.seed, 5)
        module_page(driver, site, args.module, args.duration, text_file)
        errors = console_errors(driver)
        check(not errors, f"the console shows errors: {errors}")
    except WebDriverException as error:
        check(False, f"the browser failed: {error}")
    finally:
        driver.quit()
        site.close()
    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print("the pages work as the desktop does")


if __name__ == "__main__":
    main()
