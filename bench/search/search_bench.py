#!/usr/bin/env python3
"""The whole command-line search, timed: from the start of
`quillory 'Query="..." Output_File="..."'` to its exit with the finished page
in the output file, beside the searcher's own time for the same query
(SearchFilesZarn started directly, as the program starts it). The difference
is what the program adds: start-up, the search lock, reading the settings,
composing the page from the templates, writing and moving it. Goal: under
50 ms beyond the searcher's own time.

The corpus and the queries are the engine benchmark's (bench/engine): text
and HTML from /usr/share/doc, indexed with the installed engine the way the
indexing pass runs it (one indexer run per folder).

    cmake --install BUILD --prefix dist
    python3 bench/search/search_bench.py --dist dist [--runs 5] [--queries 10]

Not a test: run it by hand. Prints median and 95th percentile of each.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "engine"))
import engine_bench  # noqa: E402  (corpus and queries)


def timed(args, cwd, env):
    start = time.perf_counter()
    code = subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode
    return time.perf_counter() - start, code


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def main():
    repo = os.path.dirname(os.path.dirname(HERE))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dist", default=os.path.join(repo, "dist"), help="the installed tree")
    parser.add_argument("--work", default="/tmp/quillory-search-bench")
    parser.add_argument("--scale", type=int, default=1, help="copies of the source material")
    parser.add_argument("--queries", type=int, default=10, help="queries of each kind")
    parser.add_argument("--runs", type=int, default=5, help="runs of each query")
    parser.add_argument("--reuse", action="store_true",
                        help="keep the corpus and index of an earlier run in --work")
    options = parser.parse_args()

    dist = os.path.abspath(options.dist)
    program = os.path.join(dist, "Quillory", "quillory")
    engine = os.path.join(dist, "Quillory", "res", "j2", "bin", "java")
    for path in (program, engine):
        if not os.access(path, os.X_OK):
            sys.exit("missing %s: install the tree first (cmake --install BUILD --prefix DIST)" % path)

    work = os.path.abspath(options.work)
    corpus = os.path.join(work, "corpus")
    install = os.path.join(work, "install")
    data = os.path.join(work, "data") + "/"
    home = os.path.join(work, "home")
    documents = os.path.join(home, "Documents")
    os.makedirs(os.path.join(install, "tovrane", "res"), exist_ok=True)
    link = os.path.join(install, "Quillory")
    if os.path.islink(link):
        os.unlink(link)
    os.symlink(os.path.join(dist, "Quillory"), link)
    with open(os.path.join(install, "tovrane", "res", "tovrane.ini"), "w") as f:
        f.write("[Parameters]\nData Folder=%s\nUser Mode=0\n" % data)
    os.makedirs(documents, exist_ok=True)

    indexer = engine_bench.Quillory(engine, data)
    if not (options.reuse and os.path.exists(os.path.join(indexer.index, "segments"))):
        engine_bench.log("building the corpus (scale %d)..." % options.scale)
        files, total = engine_bench.build_corpus(corpus, options.scale)
        print("corpus: %d files, %.1f MB" % (files, total / 1e6))
        engine_bench.log("indexing...")
        seconds = indexer.index_pass(corpus, create=True)[0]
        print("index: %.1f MB in %.1f s" % (indexer.index_size() / 1e6, seconds))
    queries, _truth = engine_bench.make_queries(corpus, random.Random(42), options.queries)

    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.update({"TOVRANE_PATH": install + "/", "HOME": home, "XDG_DOCUMENTS_DIR": documents,
                "XDG_CONFIG_HOME": os.path.join(home, ".config")})
    results = os.path.join(documents, "Quillory", "results.html")
    output = os.path.join(work, "out.html")
    res = os.path.join(data, "Quillory", "res")

    whole, searcher, overhead = [], [], []
    failures = 0
    for _kind, query, _words in queries:
        for run in range(options.runs + 1):
            # The searcher alone, then the whole program, in turn, so that
            # both see the same caches.
            s, _ = timed([engine, "-cp", "x", "SearchFilesZarn", query, results], res, env)
            if os.path.exists(output):
                os.unlink(output)
            w, code = timed([program, 'Query="%s" Output_File="%s"' % (query, output)], work, env)
            if code != 0 or not os.path.exists(output):
                failures += 1
            if run == 0:
                continue  # warm-up
            searcher.append(s)
            whole.append(w)
            overhead.append(w - s)

    print("%d queries x %d runs%s" % (len(queries), options.runs,
                                      ", %d FAILED" % failures if failures else ""))
    print("%-34s %10s %10s" % ("", "median ms", "p95 ms"))
    for label, values in (("command-line search (whole)", whole), ("searcher alone", searcher),
                          ("added by the program", overhead)):
        print("%-34s %10.1f %10.1f" % (label, statistics.median(values) * 1000,
                                       percentile(values, 0.95) * 1000))


if __name__ == "__main__":
    main()
