"""Writes a payload archive of the twelve names, deflated, whose largest entry
(firewall.exe) has the given size; the others are a few kilobytes.
    python3 make_payload.py ARCHIVE LARGEST_BYTES"""

import random
import sys
import zipfile

NAMES = ["domain.js", "firewall.exe", "igd.js", "index.html", "main.js", "network.js", "package.json",
         "renderer.js", "upnp-helper.js", "logo.ico", "logo.webp", "tray.png"]


def content(size, seed):
    # Words drawn at random: compressible like real files, so the archive stays small.
    rng = random.Random(seed)
    words = [bytes(rng.choice(b"abcdefghij") for _ in range(rng.randint(2, 9))) for _ in range(4096)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


archive, largest = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as zf:
    for index, name in enumerate(NAMES):
        zf.writestr(name, content(largest if name == "firewall.exe" else 4096, index))
