"""Runs zorbeline offline over damaged copies of the show folder: each of the show's files
missing, empty, cut to half, a byte short, twice as long, zeroed, past 4 GiB (sparse), and a
folder in its place. Prints what each run did (exit code, the virtual second of the last
frame shown, the line that says why), or with --expect compares it with the table below.

Usage: damaged_show.py BUILD_DIR [--binary PATH] [--no-check] [--expect] [--jobs N] [--markdown]
With --no-check the same cases go to the program's own reads: every case the check refuses
must end in the program's run-time error at that file, so the check and the program agree.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

DAMAGES = ["missing", "empty", "half", "byte-short", "doubled", "zeroed", "past-4-GiB", "folder"]
BANNER = "zorbeline - thanks for watching - bye!"
FOUR_GIB = 1 << 32


def show_files(source_root):
    """The show's own list of files, as DOS names, from the header the show is built with."""
    header = (source_root / "demo" / "show_files.h").read_text()
    names = re.findall(r'std::string_view k\w+ = "([^"]+)";', header)
    return [name.replace("\\\\", "\\") for name in names]


def damage(path, kind):
    original = path.read_bytes()
    path.unlink()
    if kind == "missing":
        return
    if kind == "folder":
        path.mkdir()
        return
    content = {
        "empty": b"",
        "half": original[: len(original) // 2],
        "byte-short": original[:-1],
        "doubled": original + original,
        "zeroed": bytes(len(original)),
        "past-4-GiB": original,
    }[kind]
    with open(path, "wb") as f:
        f.write(content)
        if kind == "past-4-GiB":
            f.truncate(FOUR_GIB + len(original))  # the original, then a hole of zeros


def damaged_folder(show, work, dos_name, kind):
    """A copy of the show folder (links to the untouched files) with one file damaged."""
    folder = Path(tempfile.mkdtemp(dir=work))
    (folder / "data").mkdir()
    for entry in [show / "zorbel2.s3m"] + sorted((show / "data").iterdir()):
        relative = entry.relative_to(show)
        os.symlink(entry.resolve(), folder / relative)
    target = folder / dos_name.replace("\\", "/")
    target.unlink()
    shutil.copyfile(show / dos_name.replace("\\", "/"), target)
    damage(target, kind)
    return folder


def last_line(text):
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else ""


def run_case(binary, show, work, dos_name, kind, extra):
    folder = damaged_folder(show, work, dos_name, kind)
    out = folder / "render"
    command = [str(binary), "--render", str(out), "--seed", "1", "--frames-every", "1000000",
               "--show-dir", str(folder)] + extra
    try:
        result = subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=600)
        code, stdout, stderr = result.returncode, result.stdout, result.stderr
    except subprocess.TimeoutExpired:
        code, stdout, stderr = "timeout", "", ""
    trace = out / "trace.tsv"
    rows = trace.read_text().splitlines()[1:] if trace.exists() else []
    seconds = float(rows[-1].split("\t")[1]) if rows else None
    shutil.rmtree(folder)
    # The host's own lines (stderr) say why before the program's last console line does.
    host_lines = [line for line in stderr.splitlines() if line.startswith("zorbeline: ")]
    why = host_lines[0] if host_lines else last_line(stdout)
    return {"file": dos_name, "damage": kind, "code": code, "why": why, "seconds": seconds, "stdout": stdout, "stderr": stderr}


# What each damage does, in the order of DAMAGES: "c" the check refuses the folder before
# the machine starts (exit 1, one line naming the file and why); "m" the module does not
# load (exit 1, the player's text on the console and a line naming the module); "o" the show
# plays to its end (exit 0).
PICTURE = "cccooccc"  # a byte short is the last pixel, which the loader never reads
BLOCK = "ccccoocc"   # every byte of the block is read; a zeroed one reads as zeros
EXPECTED = {
    "zorbel2.s3m": "ccmmomcc",  # the player judges what is in it
    "data\\data1.pal": BLOCK,
    "data\\paletta.pal": BLOCK,
    "data\\kep.sci": "ccccoccc",  # also read as pixels alone, all 64,000 of them
    "data\\3.sci": PICTURE,
    "data\\1.sci": PICTURE,
    "data\\2.sci": PICTURE,
    "data\\zorbelin.sci": PICTURE,
    "data\\toocool.sci": PICTURE,
    "data\\turbina.sci": BLOCK,  # pixels alone: the header is not read
    "data\\bump.pal": BLOCK,
    "data\\ss.sss": "cccococc",  # 32,897 to 65,535 bytes
    "data\\vect4.pal": BLOCK,
    "data\\env1.256": "cccooocc",  # 65,535 read; a byte short is its last, unread one
    "data\\9.v4": "ccccoccc",  # whole, then its counts must match its size
    "data\\szar1.pin": BLOCK,
    "data\\fasz3.---": BLOCK,
    "data\\hatter5.sci": PICTURE,
    "data\\chars2.dat": BLOCK,
    "data\\pal2.pal": BLOCK,
    "data\\k.256": "cccccocc",  # exactly 65,535 bytes
    "data\\20.v4": "ccccoccc",  # its first 8,164 bytes are an object image
    "data\\code.sci": BLOCK,
    "data\\pal1.pal": BLOCK,
}
# The check's reason for each damage.
REASONS = {
    "missing": r"no such file",
    "empty": r"^0 bytes|^empty|shorter than its counts",
    "half": r"^\d+ bytes, (where|and)",
    "byte-short": r"^\d+ bytes, (where|and)",
    "doubled": r"^\d+ bytes, where at most",
    "zeroed": r"picture has no pixels|^0 points",
    "past-4-GiB": r"^\d+ bytes, more than DOS can address$",
    "folder": r"^a folder, where the show reads a file$",
}
END_SECONDS = 183.0  # the closing fade's last frames


def expectation(dos_name, kind):
    return EXPECTED[dos_name][DAMAGES.index(kind)]


def problems(r, no_check):
    """What is wrong with one run, as lines; none when it did what the table says."""
    case = f"{r['file']} {r['damage']}{' --no-check' if no_check else ''}"
    code, out, err = r["code"], r["stdout"], r["stderr"]
    if not isinstance(code, int) or code < 0 or code >= 128:
        return [f"{case}: crashed or hung ({code}): {err.strip()[-300:]}"]
    expected = expectation(r["file"], r["damage"])
    host_lines = [line for line in err.splitlines() if line.startswith("zorbeline: ")]
    console = last_line(out)
    found = []
    if expected == "o":
        if code != 0 or console != BANNER or (r["seconds"] or 0) < END_SECONDS:
            found.append(f"{case}: expected the whole show, got exit {code}, \"{console}\" at {r['seconds']} s")
    elif expected == "m" or (no_check and r["file"] == "zorbel2.s3m"):
        if code != 1 or host_lines != [f"zorbeline: zorbel2.s3m: {console}"]:
            found.append(f"{case}: expected the player's text and exit 1, got exit {code}, {host_lines}, \"{console}\"")
    elif no_check:
        # The program's own failure path: its run-time error, naming the file.
        if code == 0 or not re.match(rf"Runtime error {code} at .*{re.escape(r['file'])}", console):
            found.append(f"{case}: expected a run-time error at the file, got exit {code}, \"{console}\"")
    else:
        spelled = "/" + r["file"].replace("\\", "/")
        ok = code == 1 and out == "" and len(host_lines) == 1 and f"{spelled}: " in host_lines[0]
        reason = host_lines[0].split(f"{spelled}: ", 1)[1] if ok else ""
        if not ok or not re.search(REASONS[r["damage"]], reason):
            found.append(f"{case}: expected one line from the check, got exit {code}, {host_lines}, \"{console}\"")
    return found


def shown(seconds):
    """The virtual second of the last frame shown, or "-" when no frame was."""
    return "-" if seconds is None else f"{seconds:.1f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--binary")
    parser.add_argument("--no-check", action="store_true")
    parser.add_argument("--expect", action="store_true")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()

    build = Path(args.build)
    binary = Path(args.binary) if args.binary else build / "zorbeline"
    show = build / "show"
    source_root = Path(__file__).resolve().parents[2]
    names = show_files(source_root)
    if args.expect and sorted(names) != sorted(EXPECTED):
        print(f"FAIL: the show reads {sorted(names)}, the table lists {sorted(EXPECTED)}", file=sys.stderr)
        return 1
    extra = ["--no-check"] if args.no_check else []

    work = Path(tempfile.mkdtemp(prefix="zorbeline-damaged-"))
    try:
        cases = [(name, kind) for name in names for kind in DAMAGES]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(lambda c: run_case(binary, show, work, c[0], c[1], extra), cases))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    failures = []
    for r in results:
        if args.expect:
            failures += problems(r, args.no_check)
        elif args.markdown:
            print(f"| {r['file']} | {r['damage']} | {r['code']} | {shown(r['seconds'])} | {r['why'].replace('|', '/')} |")
        else:
            print(f"{r['file']}\t{r['damage']}\t{r['code']}\t{shown(r['seconds'])}\t{r['why']}")
    for f in failures:
        print("FAIL: " + f, file=sys.stderr)
    if args.expect and not failures:
        print(f"damaged show folders{' with --no-check' if args.no_check else ''}: {len(results)} runs as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
