#!/usr/bin/env python3
"""Build synthetic backup-like folder trees for the benchmarks.

    generate-tree.py tree OUT --files N [--seed S]
    generate-tree.py pair OUT --files N [--seed S]

`tree` fills OUT with about N files laid out like a personal backup volume:
photo years with event folders, music by artist and album, document trees,
and source-code projects (deep, many small folders). `pair` writes OUT/A and
an older, partly changed copy OUT/B: most folders equal, some renamed, grown,
shrunk or changed in size, some on one side only, and a few duplicated inside
each side. Files are sparse, so sizes are real and disk use is not.
OUT/manifest.json records what was made. Deterministic for a given seed.
"""
import argparse
import json
import os
import random
import sys

EVENTS = ["Holiday", "Birthday", "Wedding", "Hike", "Beach", "Christmas", "Garden", "Trip", "Party", "School"]
ARTISTS = ["The Quiet Rooms", "Ana Lind", "North Coast", "Mira & Co", "Old Harbour", "Velvet Static", "Kite"]
DOC_TOPICS = ["Taxes", "Invoices", "Letters", "Contracts", "Insurance", "Manuals", "Receipts", "CV", "Bank"]
SRC_DIRS = ["src", "include", "lib", "tests", "docs", "tools", "core", "ui", "net", "util", "assets", "build"]
SRC_EXTS = [".c", ".h", ".cpp", ".py", ".js", ".md", ".json", ".txt"]


class Planner:
    """Turns a file budget into a list of (relative folder, [(name, size)])."""

    def __init__(self, rng):
        self.rng = rng
        self.folders = []

    def size(self, mu, sigma):
        return int(self.rng.lognormvariate(mu, sigma)) % (8 << 30)

    def photos(self, budget):
        rng, made, year = self.rng, 0, 2004
        while made < budget:
            for month in range(1, 13):
                if made >= budget:
                    break
                for _ in range(rng.randrange(0, 3)):
                    n = min(budget - made, max(3, int(rng.expovariate(1 / 60))))
                    event = f"{year}-{month:02d}-{rng.randrange(1, 29):02d} {rng.choice(EVENTS)} {len(self.folders)}"
                    base = rng.randrange(1, 9000)
                    files = [(f"IMG_{base + i:04d}.JPG", self.size(14.5, 0.6)) for i in range(n)]
                    if rng.random() < 0.3:
                        files += [(f"IMG_{base + i:04d}.MOV", self.size(17, 1.2)) for i in range(0, n, 7)]
                    self.folders.append((f"Photos/{year}/{event}", files))
                    made += len(files)
            year += 1
        return made

    def music(self, budget):
        rng, made = self.rng, 0
        while made < budget:
            artist = f"{rng.choice(ARTISTS)} {rng.randrange(1000)}"
            for album in range(rng.randrange(1, 5)):
                n = min(budget - made, rng.randrange(6, 18))
                if n <= 0:
                    break
                files = [(f"{t + 1:02d} Track {t + 1}.flac", self.size(17.3, 0.4)) for t in range(n)]
                files.append(("cover.jpg", self.size(12, 0.5)))
                self.folders.append((f"Music/{artist}/Album {album + 1}", files))
                made += len(files)
        return made

    def documents(self, budget):
        rng, made = self.rng, 0
        while made < budget:
            depth = rng.choice([1, 2, 2, 3, 3, 4])
            parts = [rng.choice(DOC_TOPICS)] + [f"{rng.choice(DOC_TOPICS)} {rng.randrange(2000, 2025)}" for _ in range(depth - 1)]
            n = min(budget - made, max(1, int(rng.expovariate(1 / 12))))
            files = [(f"{rng.choice(DOC_TOPICS).lower()}_{rng.randrange(100000):05d}.{rng.choice(['pdf', 'docx', 'xlsx', 'txt'])}",
                      self.size(11, 1.5)) for _ in range(n)]
            parts[-1] += f" {len(self.folders)}"  # one planned folder per path
            self.folders.append(("Documents/" + "/".join(parts), dedupe(files)))
            made += n
        return made

    def projects(self, budget):
        rng, made, project = self.rng, 0, 0
        while made < budget:
            root = f"Projects/project-{project:04d}"
            project += 1
            stack = [(root, 0)]
            quota = min(budget - made, rng.randrange(200, 3000))
            while stack and quota > 0:
                path, depth = stack.pop()
                n = min(quota, rng.randrange(1, 14))
                files = [(f"{rng.choice(SRC_DIRS)}_{i}{rng.choice(SRC_EXTS)}", self.size(8.5, 1.3)) for i in range(n)]
                self.folders.append((path, dedupe(files)))
                quota -= n
                made += n
                if depth < 8:
                    for child in rng.sample(SRC_DIRS, rng.randrange(0, 4)):
                        stack.append((f"{path}/{child}", depth + 1))
        return made

    def plan(self, total):
        # Shares of the file budget; source trees bring most of the folders.
        self.photos(total * 35 // 100)
        self.music(total * 10 // 100)
        self.documents(total * 15 // 100)
        done = sum(len(files) for _, files in self.folders)
        self.projects(max(0, total - done))
        return self.folders


def dedupe(files):
    seen, out = set(), []
    for name, size in files:
        if name not in seen:
            seen.add(name)
            out.append((name, size))
    return out


def write(root, folders):
    for rel, files in folders:
        d = os.path.join(root, rel)
        os.makedirs(d, exist_ok=True)
        for name, size in files:
            fd = os.open(os.path.join(d, name), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            if size:
                os.ftruncate(fd, size)
            os.close(fd)


def older_copy(rng, folders, planner):
    """Side B: an older backup of side A, and what was planted in it."""
    b, planted = [], {k: 0 for k in ["equal", "renamed", "grown_in_a", "shrunk_in_a", "changed", "only_a", "only_b"]}
    for rel, files in folders:
        r = rng.random()
        if r < 0.62:
            b.append((rel, list(files))); planted["equal"] += 1
        elif r < 0.67:
            b.append((rel + " (old)", list(files))); planted["renamed"] += 1
        elif r < 0.75:
            # A gained files since B was made.
            b.append((rel, files[: max(1, len(files) * 3 // 4)])); planted["grown_in_a"] += 1
        elif r < 0.82:
            b.append((rel, list(files) + [(f"deleted_since_{i}.tmp", planner.size(10, 1)) for i in range(3)]))
            planted["shrunk_in_a"] += 1
        elif r < 0.89:
            b.append((rel, [(n, s + 1 + rng.randrange(4096)) if i % 4 == 0 else (n, s) for i, (n, s) in enumerate(files)]))
            planted["changed"] += 1
        elif r < 0.95:
            planted["only_a"] += 1
        else:
            b.append((rel, list(files)))
            b.append((rel + " archive", [(f"archived_{i:04d}.zip", planner.size(16, 1)) for i in range(len(files))]))
            planted["equal"] += 1; planted["only_b"] += 1
    return b, planted


def internal_duplicates(rng, side):
    chosen = rng.sample(side, max(1, len(side) // 80))
    side.extend((rel + " copy", list(files)) for rel, files in chosen)
    return len(chosen)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=["tree", "pair"])
    ap.add_argument("out")
    ap.add_argument("--files", type=int, required=True)
    ap.add_argument("--seed", type=int, default=7)
    args = ap.parse_args()
    if os.path.exists(args.out) and os.listdir(args.out):
        sys.exit(f"{args.out} exists and is not empty")
    rng = random.Random(args.seed)
    planner = Planner(rng)
    folders = planner.plan(args.files)
    manifest = {"mode": args.mode, "seed": args.seed}
    if args.mode == "tree":
        write(args.out, folders)
        manifest.update(files=sum(len(f) for _, f in folders), leaf_folders=len(folders))
    else:
        b, planted = older_copy(rng, folders, planner)
        planted["internal_a"] = internal_duplicates(rng, folders)
        planted["internal_b"] = internal_duplicates(rng, b)
        write(os.path.join(args.out, "A"), folders)
        write(os.path.join(args.out, "B"), b)
        manifest.update(files_a=sum(len(f) for _, f in folders), files_b=sum(len(f) for _, f in b),
                        leaf_folders_a=len(folders), leaf_folders_b=len(b), planted=planted)
    with open(os.path.join(args.out, "manifest.json"), "w") as fh:
        json.dump(manifest, fh, indent=2)
    print(json.dumps(manifest))


if __name__ == "__main__":
    main()
