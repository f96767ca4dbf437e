#!/usr/bin/env python3
"""Checks one build's update payload, logo files and program icon.

Usage: check_payload.py <repo> <build-tree> <wizard.exe>
Prints one "PASS <check>" or "FAIL <check>: <why>" line per check. It reads
the files with its own parsers and Python's zipfile, never with the build's
tools.
"""
import struct
import subprocess
import sys
import zipfile
from pathlib import Path

ENTRY_ORDER = [
    "domain.js", "firewall.exe", "igd.js", "index.html", "main.js", "network.js",
    "package.json", "renderer.js", "upnp-helper.js", "logo.ico", "logo.webp", "tray.png",
]
BUNDLES = {"main.js": "main", "renderer.js": "window", "network.js": "network", "igd.js": "igd"}
BUILT_ENTRIES = {"firewall.exe", "logo.ico", "logo.webp", "tray.png", *BUNDLES}
ICON_SIDES = [16, 24, 32, 48, 64, 128, 256]
MAX_ENTRY_SIZE = 10_000_000
# Windows 10's KnownDLLs: libraries Windows always maps from System32, whatever
# lies in the program's folder, so the programs' import tables may name only these.
KNOWN_SYSTEM_LIBRARIES = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
    "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}
DOS_DATE_1980_01_01 = 0x0021
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

results = []


def check(name):
    def run(function):
        try:
            problem = function()
        except Exception as error:  # a crash in a check is that check's failure
            problem = f"{type(error).__name__}: {error}"
        results.append(f"FAIL {name}: {problem}" if problem else f"PASS {name}")
        return function
    return run


def walk_zip(data):
    """The archive's records by offset, checking that they tile the file."""
    end = len(data) - 22
    signature, disk, cd_disk, count_here, count, cd_size, cd_offset, comment = struct.unpack_from(
        "<IHHHHIIH", data, end)
    problems = []
    if signature != 0x06054B50:
        return None, ["no end record in the last 22 bytes (comment or trailing data?)"]
    if comment != 0:
        problems.append("archive comment present")
    if cd_offset + cd_size != end:
        problems.append("central directory does not end where the end record starts")
    entries = []
    at = cd_offset
    for _ in range(count):
        (sig, made_by, needed, flags, method, time, date, crc, csize, usize, name_len, extra_len,
         comment_len, disk_start, internal, external, offset) = struct.unpack_from(
            "<IHHHHHHIIIHHHHHII", data, at)
        if sig != 0x02014B50:
            problems.append(f"bad central header at {at}")
            break
        name = data[at + 46:at + 46 + name_len].decode("ascii")
        entries.append(dict(name=name, flags=flags, method=method, time=time, date=date, crc=crc,
                            csize=csize, usize=usize, extra=extra_len, comment=comment_len,
                            offset=offset))
        at += 46 + name_len + extra_len + comment_len
    if at != end:
        problems.append("central directory size does not match its records")
    # Local headers must follow one another with nothing between them: a data
    # descriptor or a gap would show up as a mismatch here.
    expected_offset = 0
    for entry in entries:
        if entry["offset"] != expected_offset:
            problems.append(f"{entry['name']}: local header at {entry['offset']}, "
                            f"expected {expected_offset}")
        (sig, needed, flags, method, time, date, crc, csize, usize, name_len,
         extra_len) = struct.unpack_from("<IHHHHHIIIHH", data, entry["offset"])
        local_name = data[entry["offset"] + 30:entry["offset"] + 30 + name_len].decode("ascii")
        local = (sig, flags, method, time, date, crc, csize, usize, local_name, extra_len)
        central = (0x04034B50, entry["flags"], entry["method"], entry["time"], entry["date"],
                   entry["crc"], entry["csize"], entry["usize"], entry["name"], 0)
        if local != central:
            problems.append(f"{entry['name']}: local header {local} differs from {central}")
        expected_offset = entry["offset"] + 30 + name_len + extra_len + csize
    if expected_offset != cd_offset:
        problems.append("something lies between the last entry and the central directory")
    return entries, problems


def parse_ico(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError("not an icon file")
    images = []
    for i in range(count):
        width, height, colours, _, planes, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        images.append(dict(width=width or 256, height=height or 256, colours=colours,
                           planes=planes, bits=bits, png=data[offset:offset + size]))
    return images


def png_header(png):
    if png[:8] != PNG_SIGNATURE or png[12:16] != b"IHDR":
        return None
    width, height, depth, colour_type = struct.unpack_from(">IIBB", png, 16)
    return width, height, depth, colour_type


def icon_problems(images):
    problems = []
    sides = [image["width"] for image in images]
    if sides != ICON_SIDES:
        problems.append(f"sizes {sides}, expected {ICON_SIDES}")
    for image in images:
        side = image["width"]
        if image["height"] != side or image["bits"] != 32 or image["planes"] != 1:
            problems.append(f"{side}: directory says {image['width']}x{image['height']}, "
                            f"{image['bits']} bpp, {image['planes']} planes")
        # 8-bit RGBA (colour type 6) is the 32 bits per pixel.
        if png_header(image["png"]) != (side, side, 8, 6):
            problems.append(f"{side}: not stored as a {side}x{side} RGBA PNG")
    return problems


def imported_libraries(program):
    """The library names in a PE32+ program's import and delay-import tables."""
    header = struct.unpack_from("<I", program, 0x3C)[0]
    if program[header:header + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", program, header + 6)
    optional = header + 24
    if struct.unpack_from("<H", program, optional)[0] != 0x20B:
        raise ValueError("not PE32+")
    table = optional + optional_size
    mapped = [struct.unpack_from("<IIII", program, table + 40 * i + 8) for i in range(sections)]

    def offset(rva):
        for virtual_size, address, raw_size, raw_offset in mapped:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def name_at(rva):
        start = offset(rva)
        return program[start:program.index(b"\0", start)].decode("ascii")

    names = []
    # Data directories 1 (imports, 20-byte records) and 13 (delay imports, 32-byte records, name second).
    for directory, record, name_field in ((1, 20, 12), (13, 32, 4)):
        rva, size = struct.unpack_from("<II", program, optional + 112 + 8 * directory)
        if rva == 0 or size == 0:
            continue
        at = offset(rva)
        while any(program[at:at + record]):
            names.append(name_at(struct.unpack_from("<I", program, at + name_field)[0]))
            at += record
    return names


def main():
    repo, tree, exe = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    built = tree / "payload"
    archive_bytes = (built / "payload.zip").read_bytes()
    entries, structure_problems = walk_zip(archive_bytes)
    icon_bytes = (built / "logo.ico").read_bytes()
    exe_bytes = exe.read_bytes()

    @check("python zipfile reads every entry")
    def _():
        with zipfile.ZipFile(built / "payload.zip") as archive:
            bad = archive.testzip()
            return f"bad entry {bad}" if bad else None

    @check("records tile the archive; local headers match the central directory")
    def _():
        return "; ".join(structure_problems) or None

    @check("no extra fields, comments, data descriptors or folder entries")
    def _():
        bad = [e["name"] for e in entries
               if e["extra"] or e["comment"] or e["flags"] & 0x8 or "/" in e["name"]
               or "\\" in e["name"]]
        return f"offending entries: {bad}" if bad else None

    @check("every entry deflated and dated 1980-01-01 00:00")
    def _():
        bad = [e["name"] for e in entries
               if e["method"] != 8 or e["time"] != 0 or e["date"] != DOS_DATE_1980_01_01]
        return f"offending entries: {bad}" if bad else None

    @check("exactly the twelve names, each once, in archive order")
    def _():
        names = [e["name"] for e in entries]
        if names == ENTRY_ORDER:
            return None
        missing = [n for n in ENTRY_ORDER if n not in names]
        return f"got {names}; missing {missing}"

    @check("each entry holds its source file byte for byte and stays under the size limit")
    def _():
        problems = []
        with zipfile.ZipFile(built / "payload.zip") as archive:
            for e in entries:
                source = (built if e["name"] in BUILT_ENTRIES else repo / "src/payload/app") / e["name"]
                if archive.read(e["name"]) != source.read_bytes():
                    problems.append(f"{e['name']} differs from {source}")
                if e["usize"] > MAX_ENTRY_SIZE:
                    problems.append(f"{e['name']} declares {e['usize']} bytes")
        return "; ".join(problems) or None

    @check("main.js, renderer.js, network.js and igd.js bundle every module of their source folder, unminified")
    def _():
        problems = []
        for bundle, folder in BUNDLES.items():
            text = (built / bundle).read_text("utf-8")
            source = repo / "src/payload/app" / folder
            modules = sorted(p.relative_to(source).as_posix() for p in source.rglob("*.js"))
            # The bundler marks each module with its path relative to the app's sources.
            missing = [m for m in modules if f"// {folder}/{m}" not in text]
            if missing:
                problems.append(f"{bundle} lacks {missing}")
            if str(repo) in text:
                problems.append(f"{bundle} names the build's folder")
            if max(len(line) for line in text.splitlines()) > 1000:
                problems.append(f"{bundle} has lines of minified length")
            if 'require("./' in text:
                problems.append(f"{bundle} leaves one of its modules to run time")
        main_text = (built / "main.js").read_text("utf-8")
        if 'require("electron")' not in main_text:
            problems.append("main.js must leave electron to run time")
        return "; ".join(problems) or None

    @check("logo.ico: seven PNG-stored 32-bit images, 16 to 256")
    def _():
        return "; ".join(icon_problems(parse_ico(icon_bytes))) or None

    @check("tray.png is the 32-pixel image of logo.ico")
    def _():
        thirty_two = [i["png"] for i in parse_ico(icon_bytes) if i["width"] == 32]
        return None if thirty_two == [(built / "tray.png").read_bytes()] else "differs"

    @check("the program's icon group holds the seven images of logo.ico")
    def _():
        group = subprocess.run(["wrestool", "--extract", "--type=14", str(exe)],
                               capture_output=True, check=True).stdout
        images = parse_ico(group)
        problems = icon_problems(images)
        if [i["png"] for i in images] != [i["png"] for i in parse_ico(icon_bytes)]:
            problems.append("image data differ from logo.ico")
        return "; ".join(problems) or None

    @check("the wizard and firewall.exe import only known system libraries")
    def _():
        with zipfile.ZipFile(built / "payload.zip") as archive:
            firewall = archive.read("firewall.exe")
        problems = []
        for label, program in (("wizard", exe_bytes), ("firewall.exe", firewall)):
            names = imported_libraries(program)
            if "kernel32.dll" not in [n.lower() for n in names]:
                problems.append(f"{label}: no import table read ({names})")
            unknown = [n for n in names if n.lower() not in KNOWN_SYSTEM_LIBRARIES]
            if unknown:
                problems.append(f"{label} imports {unknown}")
        return "; ".join(problems) or None

    @check("the program carries the archive whole")
    def _():
        return None if archive_bytes in exe_bytes else "archive bytes not found in the program"

    @check("the program is under 1.2 MB")
    def _():
        return None if len(exe_bytes) < 1_200_000 else f"{len(exe_bytes)} bytes"

    print("\n".join(results))


if __name__ == "__main__":
    main()
