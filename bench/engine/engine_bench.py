#!/usr/bin/env python3
"""Side-by-side benchmark of Quillory's search engine and Recoll.

Builds a corpus from text and HTML on this machine (/usr/share/doc with its
compressed changelogs unpacked, /usr/share/common-licenses), indexes it with
the engine program the way the indexing pass does (one indexer run per folder
that holds plain-text documents, depth first, -create on the first) and with
Recoll (recollindex, private configuration folder), then prints ratios:
indexing throughput, an unchanged second pass, index size, peak memory,
query latency (process start to results written) and the share of known hits
found (ground truth: the words found in each file's plain text).

Not a test: run it by hand (see README.md). Needs python3 and, for the
comparison, Debian's recollcmd package (installed with apt-get when missing
and --install-recoll is given).
"""

import argparse
import gzip
import html
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import time

TEXT_NAMES = re.compile(r"^(copyright|readme|news|changelog|authors|todo|thanks|faq|bugs|install|"
                        r"credits|history|changes|license|copying)", re.I)


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def looks_text(data):
    return b"\0" not in data[:4096]


def build_corpus(root, scale):
    """Writes the corpus under root; returns (files, bytes)."""
    if os.path.isdir(root):
        shutil.rmtree(root)
    sources = []
    for base in ("/usr/share/doc", "/usr/share/common-licenses"):
        for folder, _dirs, names in os.walk(base):
            for name in names:
                sources.append((base, folder, name))
    files = 0
    total = 0
    for copy in range(1, scale + 1):
        for base, folder, name in sources:
            source = os.path.join(folder, name)
            if os.path.islink(source) and not os.path.exists(source):
                continue
            relative = os.path.relpath(folder, os.path.dirname(base))
            lowered = name.lower()
            try:
                if lowered.endswith(".gz"):
                    with gzip.open(source, "rb") as f:
                        data = f.read(8 << 20)
                    inner = name[:-3]
                    target = inner if inner.lower().endswith((".html", ".htm", ".txt")) else inner + ".txt"
                elif lowered.endswith((".html", ".htm", ".txt")):
                    with open(source, "rb") as f:
                        data = f.read()
                    target = name
                elif "." not in name or TEXT_NAMES.match(name):
                    with open(source, "rb") as f:
                        data = f.read()
                    target = name + ".txt"
                else:
                    continue
            except (OSError, EOFError, gzip.BadGzipFile):
                continue
            if not looks_text(data):
                continue
            out_folder = os.path.join(root, "copy%d" % copy, relative)
            os.makedirs(out_folder, exist_ok=True)
            with open(os.path.join(out_folder, target), "wb") as f:
                f.write(data)
            files += 1
            total += len(data)
    return files, total


TAG = re.compile(r"<[^>]*>")
SCRIPT = re.compile(r"<(script|style)\b.*?</\1\s*>", re.I | re.S)
WORD = re.compile(r"\w+", re.U)


def plain_words(path):
    with open(path, "rb") as f:
        data = f.read(20 << 20)
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        text = data.decode("cp1252", errors="replace")
    if path.lower().endswith((".html", ".htm")):
        text = html.unescape(TAG.sub(" ", SCRIPT.sub(" ", text)))
    return WORD.findall(text.lower())


def corpus_files(root):
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            yield os.path.join(folder, name)


def make_queries(root, rng, count_each):
    """Single words, AND pairs, OR pairs and phrases, with their ground truth."""
    docs = {}
    frequency = {}
    for path in corpus_files(root):
        words = plain_words(path)
        docs[path] = words
        for w in set(words):
            frequency[w] = frequency.get(w, 0) + 1
    usable = lambda w: w.isalpha() and w.isascii() and len(w) >= 4 and 3 <= frequency.get(w, 0) <= 400
    paths = sorted(docs)
    queries = []
    singles = sorted(w for w in frequency if usable(w))
    for w in rng.sample(singles, count_each):
        queries.append(("word", w, [w]))
    tries = 0
    while sum(1 for q in queries if q[0] in ("and", "or")) < 2 * count_each and tries < 10000:
        tries += 1
        words = [w for w in set(docs[rng.choice(paths)]) if usable(w)]
        if len(words) < 2:
            continue
        a, b = rng.sample(sorted(words), 2)
        kind = "and" if sum(1 for q in queries if q[0] == "and") < count_each else "or"
        queries.append((kind, "%s %s" % (a, b) if kind == "and" else "%s OR %s" % (a, b), [a, b]))
    tries = 0
    while sum(1 for q in queries if q[0] == "phrase") < count_each and tries < 10000:
        tries += 1
        words = docs[rng.choice(paths)]
        if len(words) < 10:
            continue
        i = rng.randrange(len(words) - 1)
        a, b = words[i], words[i + 1]
        if usable(a) and b.isalpha() and b.isascii() and len(b) >= 3:
            queries.append(("phrase", '"%s %s"' % (a, b), [a, b]))
    truth = []
    for kind, _text, words in queries:
        hits = set()
        for path, tokens in docs.items():
            if kind == "word" or kind == "and":
                if all(w in tokens for w in words):
                    hits.add(path)
            elif kind == "or":
                if any(w in tokens for w in words):
                    hits.add(path)
            else:
                if any(tokens[i] == words[0] and tokens[i + 1] == words[1] for i in range(len(tokens) - 1)):
                    hits.add(path)
        truth.append(hits)
    return queries, truth


def run_measured(args, cwd=None, env=None, stdout=subprocess.DEVNULL):
    """Runs a program under GNU time; returns (wall s, peak RSS KB, CPU s, exit code).

    The peak is taken by /usr/bin/time, a small parent: a child forked from
    this (large) Python process would report Python's memory as its own.
    """
    stats = os.path.join(os.path.dirname(os.path.abspath(__file__)), ".time-%d" % os.getpid())
    start = time.perf_counter()
    code = subprocess.call(["/usr/bin/time", "-o", stats, "-f", "%M %U %S"] + args, cwd=cwd, env=env,
                           stdout=stdout, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    with open(stats) as f:
        last = f.read().strip().splitlines()[-1].split()
    os.remove(stats)
    return seconds, int(last[0]), float(last[1]) + float(last[2]), code


def folder_size(path):
    return sum(os.path.getsize(os.path.join(f, n)) for f, _d, ns in os.walk(path) for n in ns)


class Quillory:
    name = "quillory"

    def __init__(self, engine, work, snippet_bytes=None):
        self.engine = engine
        self.res = os.path.join(work, "Quillory", "res")
        self.indexer_dir = os.path.join(self.res, "indexer")
        self.temp = os.path.join(self.indexer_dir, "temp")
        self.index = os.path.join(self.res, "index")
        self.env = dict(os.environ)
        if snippet_bytes:
            self.env["QUILLORY_SNIPPET_BYTES"] = str(snippet_bytes)
        os.makedirs(self.temp, exist_ok=True)
        open(os.path.join(self.indexer_dir, "textfiletypes.txt"), "wb").close()

    def index_pass(self, corpus, create):
        """One pass as the indexing pass runs it: one indexer per folder."""
        seconds = 0.0
        cpu_total = 0.0
        peak = 0
        first = True
        for folder, dirs, names in os.walk(corpus):
            dirs.sort()
            if not any(n.lower().endswith((".txt", ".htm", ".html")) for n in names):
                continue
            args = [self.engine, "-classpath", "x", "IndexHTMLZarn"]
            if create and first:
                args.append("-create")
            first = False
            args += ["-index", self.index, folder, self.temp]
            s, rss, cpu, code = run_measured(args, cwd=self.indexer_dir, env=self.env)
            if code != 0:
                log("indexer failed on", folder)
            seconds += s
            cpu_total += cpu
            peak = max(peak, rss)
        return seconds, peak, cpu_total

    def index_size(self):
        return folder_size(self.index)

    def search(self, query):
        results = os.path.join(self.res, "results.html")
        return run_measured([self.engine, "-cp", "x", "SearchFilesZarn", query, results], cwd=self.res)[0]

    def hits(self, query):
        results = os.path.join(self.res, "results.html")
        subprocess.run([self.engine, "-cp", "x", "SearchFilesZarn", query, results], cwd=self.res,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(results, encoding="utf-8", errors="replace") as f:
            page = f.read()
        return {html.unescape(p) for p in re.findall(r'class="q-path">([^<]*)<', page)}


class Recoll:
    name = "recoll"

    def __init__(self, work, corpus):
        self.conf = os.path.join(work, "recoll-conf")
        os.makedirs(self.conf, exist_ok=True)
        with open(os.path.join(self.conf, "recoll.conf"), "w") as f:
            f.write("topdirs = %s\nindexStemmingLanguages = english\nnoaspell = 1\nloglevel = 1\n"
                    "idxflushmb = 50\n" % corpus)

    def index_pass(self, corpus, create):
        args = ["recollindex", "-c", self.conf] + (["-z"] if create else [])
        s, rss, cpu, code = run_measured(args)
        if code != 0:
            log("recollindex exited with", code)
        return s, rss, cpu

    def index_size(self):
        return folder_size(os.path.join(self.conf, "xapiandb"))

    def search(self, query):
        with open(os.path.join(self.conf, "recollq.out"), "wb") as out:
            return run_measured(["recollq", "-c", self.conf, "-n", "100", "-A", query], stdout=out)[0]

    def hits(self, query):
        out = subprocess.run(["recollq", "-c", self.conf, "-n", "0", "-b", query],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        found = set()
        for line in out.decode("utf-8", errors="replace").splitlines():
            if line.startswith("file://"):
                found.add(line[len("file://"):].rstrip())
        return found


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def measure_indexing(engine, corpus, corpus_bytes, corpus_files_count):
    figures = {}
    s1, rss1, cpu1 = engine.index_pass(corpus, create=True)
    s2, rss2, cpu2 = engine.index_pass(corpus, create=False)
    figures["first pass s"] = s1
    figures["first pass CPU s"] = cpu1
    figures["MB/s"] = corpus_bytes / 1e6 / s1
    figures["MB/CPU s"] = corpus_bytes / 1e6 / cpu1
    figures["files/s"] = corpus_files_count / s1
    figures["second pass s"] = s2
    figures["second CPU s"] = cpu2
    figures["first/second"] = s1 / s2 if s2 > 0 else float("inf")
    figures["index MB"] = engine.index_size() / 1e6
    figures["peak RSS MB"] = max(rss1, rss2) / 1024
    return figures


def measure_queries(engine, queries, truth, repeats, figures):
    engine.search(queries[0][1])  # warm the cache
    latencies = [engine.search(q[1]) for _ in range(repeats) for q in queries]
    figures["query median ms"] = statistics.median(latencies) * 1000
    figures["query p95 ms"] = percentile(latencies, 0.95) * 1000
    found = wanted = 0
    for (_kind, text, _words), expected in zip(queries, truth):
        got = engine.hits(text)
        found += len(expected & got)
        wanted += len(expected)
    figures["hits found %"] = 100.0 * found / wanted if wanted else 100.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(repo, "build-bench", "src", "engine", "java"),
                        help="the engine program (default: build-bench/src/engine/java)")
    parser.add_argument("--work", default="/tmp/quillory-engine-bench")
    parser.add_argument("--scale", type=int, default=1, help="copies of the source material")
    parser.add_argument("--queries", type=int, default=10, help="queries of each kind")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--no-recoll", action="store_true")
    parser.add_argument("--install-recoll", action="store_true",
                        help="apt-get install recollcmd when recollindex is missing")
    parser.add_argument("--snippet-sweep", default="",
                        help="comma-separated snippet source sizes (bytes) to compare index sizes")
    options = parser.parse_args()

    if not os.access(options.engine, os.X_OK):
        sys.exit("no engine program at %s (build quillory_engine_program first)" % options.engine)
    use_recoll = not options.no_recoll
    if use_recoll and shutil.which("recollindex") is None:
        if options.install_recoll:
            subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", "recollcmd"],
                           check=True)
        else:
            sys.exit("recollindex is missing: apt-get install recollcmd, or --install-recoll, or --no-recoll")

    os.makedirs(options.work, exist_ok=True)
    corpus = os.path.join(options.work, "corpus")
    log("building the corpus (scale %d)..." % options.scale)
    files, total = build_corpus(corpus, options.scale)
    folders = sum(1 for _ in os.walk(corpus))
    print("corpus: %d files, %.1f MB, %d folders" % (files, total / 1e6, folders))
    engines = [Quillory(os.path.abspath(options.engine), os.path.join(options.work, "quillory"))]
    if use_recoll:
        engines.append(Recoll(os.path.join(options.work, "recoll"), corpus))
    results = {}
    for engine in engines:
        log("indexing with %s..." % engine.name)
        results[engine.name] = measure_indexing(engine, corpus, total, files)
    log("computing the ground truth...")
    queries, truth = make_queries(corpus, random.Random(42), options.queries)
    print("queries: %d (%s)" % (len(queries), ", ".join(sorted({q[0] for q in queries}))))
    for engine in engines:
        log("querying %s..." % engine.name)
        measure_queries(engine, queries, truth, options.repeats, results[engine.name])

    keys = list(results["quillory"].keys())
    header = "%-18s" % "" + "".join("%14s" % e.name for e in engines)
    if use_recoll:
        header += "%14s" % "ratio q/r"
    print(header)
    for key in keys:
        line = "%-18s" % key + "".join("%14.2f" % results[e.name][key] for e in engines)
        if use_recoll:
            r = results["recoll"][key]
            line += "%14.2f" % (results["quillory"][key] / r if r else float("inf"))
        print(line)

    if options.snippet_sweep:
        print("\nsnippet source bytes -> index size (quillory, first pass)")
        for value in [int(v) for v in options.snippet_sweep.split(",") if v]:
            work = os.path.join(options.work, "sweep-%d" % value)
            shutil.rmtree(work, ignore_errors=True)
            engine = Quillory(os.path.abspath(options.engine), work, snippet_bytes=value)
            seconds, _peak, _cpu = engine.index_pass(corpus, create=True)
            print("%8d bytes: index %.1f MB, first pass %.1f s" % (value, engine.index_size() / 1e6, seconds))


if __name__ == "__main__":
    main()
