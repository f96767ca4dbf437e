"""Writes the benchmark's source tree: about 20,000 files in nested folders and
about 1 GB, three of them over 100 MB. Deterministic for a given seed."""

import os
import random
import sys


def main(root, files=20000, seed=27):
    rng = random.Random(seed)
    block = os.urandom(1 << 20)
    total = 0

    def write(path, size):
        nonlocal total
        with open(path, "wb") as out:
            offset = rng.randrange(len(block))
            while size > 0:
                piece = block[offset:offset + size] or block[:size]
                out.write(piece)
                size -= len(piece)
                offset = 0
        total += os.path.getsize(path)

    big = os.path.join(root, "resources", "big")
    os.makedirs(big)
    for number, megabytes in enumerate((110, 120, 150)):
        write(os.path.join(big, f"blob-{number}.bin"), megabytes << 20)
    # 50 top folders, 5 under each, 4 under those: 1,000 leaves of 20 files.
    for top in range(50):
        for middle in range(5):
            for leaf in range(4):
                folder = os.path.join(root, f"pkg-{top:02d}", f"lib-{middle}", f"part-{leaf}")
                os.makedirs(folder)
                for number in range(files // 1000):
                    write(os.path.join(folder, f"module-{number:02d}.js"), int(rng.expovariate(1 / 32768)))
    os.makedirs(os.path.join(root, "empty", "nested"))
    print(f"{sum(len(f) for _, _, f in os.walk(root))} files, {total / 1e9:.2f} GB")


if __name__ == "__main__":
    main(sys.argv[1])
