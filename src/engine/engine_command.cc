/*
 * Maps the engine's command line onto the indexer and the searcher. RunEngineCommand checks the
 * class-path shape, drops the class path and passes the remaining arguments to RunIndexerClass or
 * RunSearcherClass by class name. Each of those parses its own arguments, takes some options from
 * the environment and turns the outcome into an exit status plus a line on out or err. Every usage
 * problem goes through UsageError, which prints the problem and the whole usage text.
 */
#include "engine/engine_command.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/indexer.h"
#include "engine/results_fragment.h"
#include "engine/searcher.h"
#include "indexing/text_types.h"
#include "platform/file_system.h"

namespace quillory::engine {

namespace {

// Printed whole for -h, --help or -help on out, and after every usage problem on err, so it has to
// keep matching the parsing below.
constexpr char kUsage[] =
    "Quillory search engine (Xapian).\n"
    "\n"
    "Usage:\n"
    "  java -cp CLASSPATH IndexHTMLZarn [-create] -index INDEX FOLDER TEMP\n"
    "      Adds to the index in INDEX (a new one with -create) the plain-text\n"
    "      documents lying directly in FOLDER (.htm, .txt, .html and the endings\n"
    "      listed in textfiletypes.txt of the working folder) and every file of\n"
    "      TEMP whose name ends in .html, as the document of FOLDER it was\n"
    "      converted from (report.doc.html is report.doc; slides.ppt.rtf.html is\n"
    "      slides.ppt). Unchanged documents are skipped, vanished ones removed.\n"
    "      Writes INDEX/segments after a successful commit.\n"
    "\n"
    "  java -cp CLASSPATH SearchFilesZarn QUERY RESULTS\n"
    "      Searches the index in the folder \"index\" below the working folder and\n"
    "      writes the hits into RESULTS as an HTML fragment. QUERY: words (all\n"
    "      must occur), AND, OR, NOT, -word, \"a phrase\", prefix*, title:word.\n"
    "\n"
    "The class path (-classpath may be spelled -cp) is accepted and ignored.\n"
    "QUILLORY_ENGINE_WORKERS=N sets the threads that build documents while\n"
    "indexing (1: none besides the main one; unset: one per core, at most 4).\n"
    "Exit status: 0 done, 1 failed, 2 usage error.\n";

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Returns kExitUsage, so each parsing failure can end with a single return UsageError(...).
int UsageError(std::ostream& err, const std::string& problem) {
  err << "java: " << problem << "\n\n" << kUsage;
  return kExitUsage;
}

// The snippet source size can be varied for the benchmark (bench/engine).
size_t SnippetSourceBytesFromEnvironment() {
  // Unset, empty, non-numeric, zero or negative values all give 0, which the indexer turns into
  // kDefaultSnippetSourceBytes; atoll stops at the first non-digit, so "8192kb" gives 8192.
  const char* value = std::getenv("QUILLORY_SNIPPET_BYTES");
  if (value == nullptr || *value == '\0') return 0;
  const long long parsed = std::atoll(value);
  return parsed > 0 ? static_cast<size_t>(parsed) : 0;
}

// The threads that build documents (0: one per core). Setting 1 gives the
// run on one thread, which the tests compare with the parallel one.
size_t WorkerThreadsFromEnvironment() {
  // Parsed like the snippet size: anything but a positive number gives 0, which WorkersFor turns
  // into the core count before capping it at kMaxWorkers.
  const char* value = std::getenv("QUILLORY_ENGINE_WORKERS");
  if (value == nullptr || *value == '\0') return 0;
  const long long parsed = std::atoll(value);
  return parsed > 0 ? static_cast<size_t>(parsed) : 0;
}

int RunIndexerClass(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  size_t i = 0;
  IndexerOptions options;
  // -create is recognised only as the very first argument; anywhere else it fails the -index check
  // or the count check.
  if (i < args.size() && args[i] == "-create") {
    options.createNew = true;
    ++i;
  }
  if (i >= args.size() || args[i] != "-index") {
    return UsageError(err, "IndexHTMLZarn expects [-create] -index INDEX FOLDER TEMP");
  }
  ++i;
  // The check above leaves i at most args.size(), so this subtraction cannot wrap; exactly INDEX,
  // FOLDER and TEMP must remain.
  if (args.size() - i != 3) {
    return UsageError(err, "IndexHTMLZarn expects [-create] -index INDEX FOLDER TEMP");
  }
  options.indexFolder = args[i];
  options.documentFolder = args[i + 1];
  options.tempFolder = args[i + 2];
  // Resolved against the process's working folder, not against FOLDER.
  options.textTypes = LoadTextTypes("textfiletypes.txt");
  options.snippetSourceBytes = SnippetSourceBytesFromEnvironment();
  options.workerThreads = WorkerThreadsFromEnvironment();

  Result<IndexerReport> report = RunIndexer(options, err);
  if (!report.ok()) {
    err << "IndexHTMLZarn: " << report.status().message() << "\n";
    return kExitFailed;
  }
  out << "IndexHTMLZarn: " << options.documentFolder << ": " << report->indexed << " indexed, "
      << report->unchanged << " unchanged, " << report->removed << " removed, " << report->skipped
      << " skipped\n";
  return 0;
}

int RunSearcherClass(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() != 2) return UsageError(err, "SearchFilesZarn expects QUERY RESULTS");
  const std::string& query = args[0];
  const std::string& resultsPath = args[1];

  Result<SearchOutcome> outcome = RunSearch("index", query);
  // A failed search still yields a fragment carrying its message and the query, so the caller gets
  // a results file either way.
  const std::string fragment = outcome.ok()
                                   ? FormatResultsFragment(*outcome)
                                   : FormatErrorFragment(outcome.status().message(), query);
  // The program, after a time-out, must see no results file or a whole one.
  if (!WriteFileAtomically(resultsPath, fragment, FileSync::kNoSync)) {
    err << "SearchFilesZarn: cannot write " << resultsPath << ": " << std::strerror(errno) << "\n";
    return kExitFailed;
  }
  // Reported only after the error fragment is written, so a failed search exits 1 with its
  // fragment already in place.
  if (!outcome.ok()) {
    err << "SearchFilesZarn: " << outcome.status().message() << "\n";
    return kExitFailed;
  }
  return 0;
}

}  // namespace

int RunEngineCommand(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
  // Help counts only as the sole argument; "-h x" falls through to the class-path check and is a
  // usage error.
  if (arguments.size() == 1 &&
      (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "-help")) {
    out << kUsage;
    return 0;
  }
  // arguments[1] is the class path and is never read; the class name is arguments[2], and
  // everything after it belongs to that class.
  if (arguments.size() < 3 || (arguments[0] != "-cp" && arguments[0] != "-classpath")) {
    return UsageError(err, "expected -cp CLASSPATH CLASS ARGUMENTS");
  }
  const std::string& className = arguments[2];
  const std::vector<std::string> classArguments(arguments.begin() + 3, arguments.end());
  if (className == "IndexHTMLZarn") return RunIndexerClass(classArguments, out, err);
  if (className == "SearchFilesZarn") return RunSearcherClass(classArguments, err);
  return UsageError(err, "unknown class " + className);
}

}  // namespace quillory::engine
