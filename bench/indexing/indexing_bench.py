#!/usr/bin/env python3
"""Side-by-side benchmark of Quillory's unattended indexing pass and Recoll.

The corpus is the engine benchmark's (bench/engine: text and HTML from
/usr/share/doc) with PDF and Office documents added: copies of the committed
fixtures (tests/data/indexing, tests/data/convert), a few in every tenth
folder. The installed Quillory tree runs "quillory -i" over it (all four
document kinds on, a private data folder); recollindex runs over the same
tree with a private configuration (its helpers: antiword, catdoc, pdftotext,
unrtf, python3-lxml). Printed, Quillory against Recoll as ratios:

  - time of the first pass, of an unchanged second pass, and of a pass after
    1% of the files changed;
  - for each document kind, the share of its documents that a search for the
    kind's unique word finds.

Not a test: run it by hand (see README.md), for example
  python3 bench/indexing/indexing_bench.py --dist build/release/dist --work /tmp/ib
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "bench", "engine"))
import engine_bench  # noqa: E402  (build_corpus)

CONVERT = os.path.join(SOURCE, "tests", "data", "convert")
INDEXING = os.path.join(SOURCE, "tests", "data", "indexing")

# kind: (fixture, name in the corpus, a word only that fixture holds)
KINDS = {
    "pdf": (os.path.join(INDEXING, "text.pdf"), "report.pdf", "lanternpike"),
    "scanned pdf": (os.path.join(INDEXING, "scanned.pdf"), "scan.pdf", "marmalade"),
    "doc": (os.path.join(CONVERT, "sample.doc"), "letter.doc", "marmosetrix"),
    "docx": (os.path.join(CONVERT, "sample.docx"), "memo.docx", "zebracorn"),
    "rtf": (os.path.join(CONVERT, "sample.rtf"), "note.rtf", "pangolumen"),
    "xls": (os.path.join(CONVERT, "sample.xls"), "sheet.xls", "narwhalpine"),
    "xlsx": (os.path.join(CONVERT, "sample.xlsx"), "book.xlsx", "ibexcalibur"),
    "ppt": (os.path.join(CONVERT, "sample.ppt"), "talk.ppt", "kestrelmoon"),
    "pptx": (os.path.join(CONVERT, "sample.pptx"), "deck.pptx", "heronvelvet"),
}


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def add_documents(corpus, every):
    counts = {kind: 0 for kind in KINDS}
    folders = sorted(folder for folder, _dirs, _names in os.walk(corpus))
    for number, folder in enumerate(folders):
        if number % every:
            continue
        for kind, (fixture, name, _word) in KINDS.items():
            shutil.copyfile(fixture, os.path.join(folder, name))
            counts[kind] += 1
    return counts


def prune(corpus, share):
    """Keeps every n-th package folder; returns the text files and bytes left."""
    step = max(1, round(1 / share))
    for copy in os.listdir(corpus):
        base = os.path.join(corpus, copy, "doc")
        if not os.path.isdir(base):
            continue
        for number, package in enumerate(sorted(os.listdir(base))):
            if number % step:
                shutil.rmtree(os.path.join(base, package))
    paths = [os.path.join(f, n) for f, _d, names in os.walk(corpus) for n in names]
    return len(paths), sum(os.path.getsize(p) for p in paths)


def timed(args, env=None, cwd=None):
    start = time.monotonic()
    subprocess.run(args, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=False)
    return time.monotonic() - start


class Quillory:
    name = "quillory"

    def __init__(self, dist, work, corpus):
        self.program = os.path.join(dist, "Quillory", "quillory")
        self.home = os.path.join(work, "quillory-home")
        shutil.rmtree(self.home, ignore_errors=True)
        self.data = os.path.join(self.home, "Documents", "Quillory", "res")
        os.makedirs(self.data)
        with open(os.path.join(self.data, "ql.ini"), "w") as f:
            f.write("[Parameters]\r\nIndexPDF=1\r\nIndexDoc=1\r\nIndexPPT=1\r\nIndexXLS=1\r\n")
        with open(os.path.join(self.data, "indexlist.txt"), "w") as f:
            f.write(corpus + "\r\n")
        self.env = dict(os.environ, TOVRANE_PATH=dist.rstrip("/") + "/", HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DOCUMENTS_DIR=os.path.join(self.home, "Documents"), DISPLAY="",
                        WAYLAND_DISPLAY="")
        self.results = os.path.join(work, "quillory-results.html")

    def index_pass(self):
        return timed([self.program, "-i"], env=self.env, cwd=self.home)

    def count(self, word):
        if os.path.exists(self.results):
            os.remove(self.results)
        subprocess.run([self.program, "Query=" + word, "Output_File=" + self.results],
                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(self.results, encoding="utf-8", errors="replace") as f:
            page = f.read()
        found = re.search(r"(\d+) documents? match", page)
        return int(found.group(1)) if found else 0


class Recoll:
    name = "recoll"

    def __init__(self, work, corpus):
        self.config = os.path.join(work, "recoll-config")
        shutil.rmtree(self.config, ignore_errors=True)
        os.makedirs(self.config)
        with open(os.path.join(self.config, "recoll.conf"), "w") as f:
            f.write("topdirs = %s\nidxflushmb = 50\nloglevel = 1\n" % corpus)

    def index_pass(self):
        return timed(["recollindex", "-c", self.config])

    def count(self, word):
        out = subprocess.run(["recollq", "-c", self.config, "-n", "0-1000000", "-b", word],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        return sum(1 for line in out.splitlines() if line.strip())


def touch_share(corpus, share, rng):
    files = [os.path.join(folder, name) for folder, _d, names in os.walk(corpus) for name in names]
    chosen = rng.sample(files, max(1, int(len(files) * share)))
    later = time.time() + 5
    for path in chosen:
        os.utime(path, (later, later))
    return len(chosen)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", required=True, help="installed Quillory tree")
    parser.add_argument("--work", default="/tmp/quillory-indexing-bench")
    parser.add_argument("--scale", type=int, default=1, help="copies of the text corpus")
    parser.add_argument("--every", type=int, default=10,
                        help="add the PDF and Office documents to every n-th folder")
    parser.add_argument("--share", type=float, default=1.0,
                        help="keep this share of the corpus's package folders (a quicker run)")
    parser.add_argument("--no-recoll", action="store_true")
    options = parser.parse_args()

    os.makedirs(options.work, exist_ok=True)
    corpus = os.path.join(options.work, "corpus")
    log("building the corpus...")
    files, total = engine_bench.build_corpus(corpus, options.scale)
    if options.share < 1.0:
        files, total = prune(corpus, options.share)
    counts = add_documents(corpus, options.every)
    folders = sum(1 for _ in os.walk(corpus))
    print("corpus: %d text files (%.1f MB), %d folders, %d of each converted kind"
          % (files, total / 1e6, folders, counts["pdf"]))

    tools = [Quillory(os.path.abspath(options.dist), options.work, corpus)]
    if not options.no_recoll:
        if shutil.which("recollindex"):
            tools.append(Recoll(options.work, corpus))
        else:
            log("recollindex not found: install recollcmd (scripts/deps.sh --bench)")

    results = {}
    rng = random.Random(7)
    for tool in tools:
        log("%s: first pass..." % tool.name)
        first = tool.index_pass()
        log("%s: unchanged pass..." % tool.name)
        unchanged = tool.index_pass()
        found = {kind: tool.count(word) / max(1, counts[kind])
                 for kind, (_f, _n, word) in KINDS.items()}
        touched = touch_share(corpus, 0.01, rng)
        log("%s: pass after %d files changed..." % (tool.name, touched))
        changed = tool.index_pass()
        results[tool.name] = {"first": first, "unchanged": unchanged, "changed": changed,
                              "found": found}

    print()
    print("%-28s" % "" + "".join("%14s" % tool.name for tool in tools) +
          ("%14s" % "ratio" if len(tools) == 2 else ""))
    for key, label in (("first", "first pass (s)"), ("unchanged", "unchanged pass (s)"),
                       ("changed", "1% changed pass (s)")):
        row = [results[tool.name][key] for tool in tools]
        ratio = "%14.2f" % (row[0] / row[1]) if len(row) == 2 and row[1] else ""
        print("%-28s" % label + "".join("%14.2f" % v for v in row) + ratio)
    q = results["quillory"]
    print("%-28s%14.1f" % ("first / unchanged (quillory)", q["first"] / max(q["unchanged"], 1e-9)))
    print()
    print("share of documents found, by kind")
    for kind in KINDS:
        print("%-28s" % kind + "".join("%14.2f" % results[tool.name]["found"][kind]
                                       for tool in tools))


if __name__ == "__main__":
    main()
