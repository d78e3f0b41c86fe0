// brevold INPUT TXT: recognises the text of a scanned document and writes it
// beside the input, as the input's path with its extension replaced by
// ".txt".
//
//   INPUT.pdf  every page is rendered with poppler's pdftocairo as a TIFF
//              image into a private folder beside the input, recognised with
//              tesseract and deleted; pages are worked on in parallel, one
//              single-threaded tesseract per core. No image is left behind,
//              so a caller that looks for INPUT.tif finds none: one run does
//              the whole job.
//   INPUT.tif  (any letter case, also .tiff) the image, every page of it,
//              is recognised with one tesseract.
//
// tesseract is the one in ocr/ beside this program (the installed link),
// else the one on PATH. Every program runs bounded: a page that does not
// render or recognise in time is skipped, and the whole run stops starting
// pages when its own deadline has passed, so it always ends before its
// caller stops waiting. Exit status 0 when the text file was written (it
// may be empty: pages without text), 1 when nothing was recognised, 2 for
// a wrong command line.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "platform/env.h"
#include "platform/file_system.h"

namespace quillory {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kPageCountTimeoutMs = 60'000;
constexpr int64_t kRenderTimeoutMs = 120'000;
constexpr int64_t kRecogniseTimeoutMs = 300'000;
// Well inside the 30 minutes the indexing pass waits for one run.
constexpr auto kRunDeadline = std::chrono::minutes(25);
constexpr size_t kMaxPageTextBytes = 16u << 20;
constexpr size_t kMaxInfoBytes = 1u << 20;
constexpr int kRenderDpi = 300;

struct Tools {
  std::string tesseract;
};

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path less its extension (the part of the file name after its last dot).
std::string StemOf(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

Tools FindTools(Env& env) {
  Tools tools;
  std::string self = env.ExecutablePath();
  std::string bundled = FolderOf(self) + "/ocr/tesseract";
  tools.tesseract = !self.empty() && GetFileStatus(bundled) ? bundled : "tesseract";
  return tools;
}

LaunchRequest Request(std::vector<std::string> arguments) {
  LaunchRequest request;
  request.arguments = std::move(arguments);
  // tesseract's own threads only slow it down when every core already runs
  // a page of its own.
  request.extraEnvironment = {"OMP_THREAD_LIMIT=1"};
  return request;
}

int64_t MillisecondsLeft(Clock::time_point deadline, int64_t cap) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return std::clamp<int64_t>(left.count(), 0, cap);
}

std::optional<std::string> Recognise(Env& env, const Tools& tools, const std::string& image,
                                     Clock::time_point deadline) {
  int64_t timeoutMs = MillisecondsLeft(deadline, kRecogniseTimeoutMs);
  if (timeoutMs == 0) return std::nullopt;
  Result<CaptureResult> run =
      env.RunCapture(Request({tools.tesseract, image, "stdout"}), timeoutMs, kMaxPageTextBytes);
  if (!run.ok() || run->exitCode != 0 || run->timedOut || run->truncated) return std::nullopt;
  return run->output;
}

int CountPages(Env& env, const std::string& pdf) {
  Result<CaptureResult> run =
      env.RunCapture(Request({"pdfinfo", pdf}), kPageCountTimeoutMs, kMaxInfoBytes);
  if (!run.ok() || run->exitCode != 0) return 0;
  std::string_view info = run->output;
  while (!info.empty()) {
    std::string_view line = info.substr(0, info.find('\n'));
    info.remove_prefix(std::min(info.size(), line.size() + 1));
    if (line.substr(0, 6) != "Pages:") continue;
    long long pages = ParseLeadingInteger(line.substr(6));
    return pages > 0 && pages < 1'000'000 ? static_cast<int>(pages) : 0;
  }
  return 0;
}

// A fresh folder beside the input for the page images.
std::string MakeWorkFolder(const std::string& input) {
  std::string pattern = StemOf(input) + ".pages-XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

bool RecognisePdf(Env& env, const Tools& tools, const std::string& input, std::string& text) {
  const Clock::time_point deadline = Clock::now() + kRunDeadline;
  const int pages = CountPages(env, input);
  if (pages == 0) return false;
  const std::string work = MakeWorkFolder(input);
  if (work.empty()) return false;

  std::vector<std::optional<std::string>> pageTexts(static_cast<size_t>(pages));
  std::atomic<int> nextPage{1};
  auto worker = [&] {
    for (int page = nextPage++; page <= pages; page = nextPage++) {
      int64_t timeoutMs = MillisecondsLeft(deadline, kRenderTimeoutMs);
      if (timeoutMs == 0) return;
      const std::string base = work + "/page-" + std::to_string(page);
      const std::string number = std::to_string(page);
      Result<CaptureResult> render =
          env.RunCapture(Request({"pdftocairo", "-tiff", "-gray", "-r", std::to_string(kRenderDpi),
                                  "-f", number, "-l", number, "-singlefile", input, base}),
                         timeoutMs, kMaxInfoBytes);
      const std::string image = base + ".tif";
      if (render.ok() && render->exitCode == 0 && !render->timedOut)
        pageTexts[static_cast<size_t>(page - 1)] = Recognise(env, tools, image, deadline);
      DeleteFile(image);
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < std::min<unsigned>(cores, static_cast<unsigned>(pages)); ++i)
    workers.emplace_back(worker);
  for (std::thread& t : workers) t.join();
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);

  bool isAnyRecognised = false;
  for (const std::optional<std::string>& page : pageTexts) {
    if (!page) continue;
    isAnyRecognised = true;
    text += *page;
  }
  return isAnyRecognised;
}

int Run(int argc, char** argv) {
  if (argc != 3 || ToLower(argv[2]) != "txt") {
    std::cerr << "usage: brevold INPUT.pdf|INPUT.tif TXT\n";
    return 2;
  }
  std::string input = argv[1];
  // A relative name beginning with '-' must not pass for an option of the
  // programs it is handed to.
  if (input.empty()) return 2;
  if (input[0] != '/') input = "./" + input;
  const std::string kind = ToLower(input.substr(StemOf(input).size()));
  Env& env = DefaultEnv();
  const Tools tools = FindTools(env);

  std::string text;
  bool isRecognised = false;
  if (kind == ".pdf") {
    isRecognised = RecognisePdf(env, tools, input, text);
  } else if (kind == ".tif" || kind == ".tiff") {
    std::optional<std::string> page = Recognise(env, tools, input, Clock::now() + kRunDeadline);
    isRecognised = page.has_value();
    if (page) text = std::move(*page);
  } else {
    std::cerr << "brevold: not a PDF or TIFF file: " << input << "\n";
    return 2;
  }
  if (!isRecognised) {
    std::cerr << "brevold: no text recognised in " << input << "\n";
    return 1;
  }
  if (!WriteFileAtomically(StemOf(input) + ".txt", text)) {
    std::cerr << "brevold: cannot write " << StemOf(input) << ".txt\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace quillory

int main(int argc, char** argv) { return quillory::Run(argc, argv); }
