#include "engine/indexer.h"

#include <sys/stat.h>
#include <xapian.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "engine/document_reader.h"
#include "engine/index_layout.h"
#include "engine/text_decode.h"
#include "indexing/text_types.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace quillory::engine {

namespace fs = std::filesystem;

namespace {

// Changes buffered before an intermediate commit, so a run over a huge folder
// keeps its memory bounded; ordinary folders commit once, at the end.
constexpr size_t kTextBytesPerCommit = 96u << 20;

// Documents are built (read, converted to text, split into terms) on worker
// threads only when a folder gives them enough to do: starting threads costs
// more than building a handful of small documents.
constexpr size_t kMinDocumentsForWorkers = 4;
constexpr uint64_t kMinBytesForWorkers = 256u << 10;
constexpr size_t kMaxWorkers = 4;
// Bytes of files being built or waiting to be added: the workers stay this
// far ahead of the index at most, so a folder is never held in memory whole.
constexpr uint64_t kMaxBytesInFlight = 64u << 20;

struct FileFacts {
  bool isRegular = false;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
};

// stat() follows links, as a reader opening the file does.
bool StatFile(const std::string& path, FileFacts& facts) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  facts.isRegular = S_ISREG(info.st_mode);
  facts.size = static_cast<uint64_t>(info.st_size);
  facts.modifiedNs =
      static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  return true;
}

// One step of a run, decided on the main thread in the order of the folder:
// a document to build and add, or only a line for the log.
struct WorkItem {
  std::string note;         // set: no document, only this line for the log
  bool noteIsSkip = false;  // the note counts as a skipped document
  std::string readPath;     // the file read: the document or its converted file
  DocumentFormat format = DocumentFormat::kPlainText;
  std::string path;      // the document as the index knows it
  FileFacts facts;       // of the document: its size and time are stored
  std::string kind;      // empty: "html" or "text" by what the file holds
  std::string tempPath;  // the converted file, for the log; empty for text
  uint64_t cost = 0;     // bytes this item may take while it is built

  bool IsNote() const { return !note.empty(); }
};

// A document built from a work item, or the reason it was not.
struct BuiltDocument {
  Xapian::Document document;
  std::string error;  // set: the file could not be read; the reason
  bool wasCut = false;
  size_t textBytes = 0;
  // A failure of the build itself (Xapian, memory): it fails the run when the
  // document's turn comes, as it would have on the main thread.
  std::exception_ptr failure;
};

using BuildFunction = std::function<BuiltDocument(const WorkItem&, Xapian::TermGenerator&)>;

// Every thread building documents has a term generator set up like this one.
void ConfigureTermGenerator(Xapian::TermGenerator& generator) {
  // Only the words as written are indexed; the searcher finds the other
  // forms of a word through its stem (searcher.cc). Indexing stems as well
  // doubles the postings and costs about 40% more time.
  generator.set_stemming_strategy(Xapian::TermGenerator::STEM_NONE);
  generator.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
}

// Builds the documents of a list of work items on worker threads and hands
// them to the main thread in the order of the list, so the index receives
// them exactly as a run on one thread would add them.
//
// Workers claim items strictly in order, one at a time, under one mutex; the
// built document is parked in its item's slot until the main thread takes
// it. A worker claims the next item only while the bytes of claimed but not
// yet taken items stay within kMaxBytesInFlight (one item is always allowed,
// however large), which bounds the memory. Since claims go in order, the item
// the main thread waits for is always claimed already: no deadlock.
class CBuildPipeline {
 public:
  CBuildPipeline(const std::vector<WorkItem>& items, size_t workers, BuildFunction build)
      : m_items(items), m_build(std::move(build)), m_results(items.size()) {
    for (size_t i = 0; i < workers; ++i) {
      try {
        m_threads.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones started do the work
      }
    }
  }

  ~CBuildPipeline() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bStop = true;
    }
    m_roomForMore.notify_all();
    for (std::thread& thread : m_threads) thread.join();
  }

  CBuildPipeline(const CBuildPipeline&) = delete;
  CBuildPipeline& operator=(const CBuildPipeline&) = delete;

  size_t ThreadCount() const { return m_threads.size(); }

  // Waits for the document of item `index` (not a note; taken in order).
  BuiltDocument Take(size_t index) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_documentBuilt.wait(lock, [&] { return m_results[index].has_value(); });
    BuiltDocument built = std::move(*m_results[index]);
    m_results[index].reset();
    m_nBytesInFlight -= m_items[index].cost;
    lock.unlock();
    m_roomForMore.notify_all();
    return built;
  }

 private:
  void Work() {
    Xapian::TermGenerator generator;
    ConfigureTermGenerator(generator);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
      while (m_nNext < m_items.size() && m_items[m_nNext].IsNote()) ++m_nNext;
      if (m_bStop || m_nNext >= m_items.size()) return;
      const uint64_t cost = m_items[m_nNext].cost;
      if (m_nBytesInFlight != 0 && m_nBytesInFlight + cost > kMaxBytesInFlight) {
        m_roomForMore.wait(lock);
        continue;
      }
      const size_t index = m_nNext++;
      m_nBytesInFlight += cost;
      lock.unlock();

      BuiltDocument built;
      try {
        built = m_build(m_items[index], generator);
      } catch (...) {
        built = BuiltDocument();
        built.failure = std::current_exception();
      }

      lock.lock();
      m_results[index] = std::move(built);
      m_documentBuilt.notify_all();
    }
  }

  const std::vector<WorkItem>& m_items;
  const BuildFunction m_build;
  std::mutex m_mutex;
  std::condition_variable m_roomForMore;                // workers wait: budget or stop
  std::condition_variable m_documentBuilt;              // the main thread waits: a result
  std::vector<std::optional<BuiltDocument>> m_results;  // by item, until taken
  size_t m_nNext = 0;                                   // the next item to claim
  uint64_t m_nBytesInFlight = 0;                        // claimed, not yet taken
  bool m_bStop = false;
  std::vector<std::thread> m_threads;
};

bool EntryExists(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) return true;
  // Anything but "no such entry" (a permission problem, an I/O error) keeps
  // the document: removing it on a doubt would lose it from the index.
  return errno != ENOENT && errno != ENOTDIR;
}

std::string KindOfConverted(std::string_view originalName) {
  const std::string lowered = ToLower(originalName);
  for (std::string_view ending : {".doc", ".docx", ".wpd", ".rtf"}) {
    if (EndsWith(lowered, ending)) return "word";
  }
  if (EndsWith(lowered, ".xls") || EndsWith(lowered, ".xlsx")) return "workbook";
  if (EndsWith(lowered, ".pdf")) return "pdf";
  if (EndsWith(lowered, ".ppt") || EndsWith(lowered, ".pptx")) return "presentation";
  return "converted";
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The folder as the documents' parent: no trailing '/' (except the root).
std::string NormalizeFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::vector<std::string> ListFileNames(const std::string& folder, bool& listed) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  listed = !error;
  if (error) return names;
  for (const fs::directory_entry& entry : it) names.push_back(entry.path().filename().string());
  return names;
}

class CFolderIndexer {
 public:
  CFolderIndexer(const IndexerOptions& options, std::ostream& log)
      : m_options(options), m_log(log) {
    // Links in the results must work from anywhere: a relative folder is
    // taken from the working folder once, here.
    std::error_code error;
    const fs::path absolute = fs::absolute(options.documentFolder, error);
    m_strFolder =
        NormalizeFolder(error ? options.documentFolder : absolute.lexically_normal().string());
    m_nSnippetBytes =
        options.snippetSourceBytes != 0 ? options.snippetSourceBytes : kDefaultSnippetSourceBytes;
    // An empty ending would make every file of the folder a text document,
    // programs and images included; it is ignored here.
    for (const std::string& type : options.textTypes) {
      if (!type.empty()) m_textTypes.push_back(type);
    }
    ConfigureTermGenerator(m_termGenerator);
  }

  Result<IndexerReport> Run() {
    Status opened = OpenDatabase();
    if (!opened.ok()) return opened;
    try {
      // The work is decided first, on this thread, in the folder's order;
      // the documents are then built (maybe on several threads) and added.
      std::vector<WorkItem> items;
      ListConvertedFiles(items);
      ListPlainTextFiles(items);
      BuildAndAddDocuments(items);
      RemoveVanishedDocuments();
      m_database.commit();
      m_database.close();
    } catch (const Xapian::DatabaseCorruptError& error) {
      return RefuseDamagedIndex(error);
    } catch (const Xapian::Error& error) {
      return Result<IndexerReport>::Error("the index could not be written: " +
                                          error.get_description());
    }
    const std::string marker = JoinPath(m_options.indexFolder, kSegmentsFile);
    if (!WriteFileAtomically(marker, "Quillory index (Xapian)\n", FileSync::kNoSync)) {
      return Result<IndexerReport>::Error("cannot write " + marker + ": " + std::strerror(errno));
    }
    return m_report;
  }

 private:
  Status OpenDatabase() {
    std::error_code ignored;
    fs::create_directories(m_options.indexFolder, ignored);
    // No sync per run: the pass starts one indexer per folder, and five
    // fdatasync calls per commit were nearly half of a first pass. The pass
    // syncs the index's file system once at its end, and an index that a
    // system crash leaves damaged is marked for rebuilding when met.
    const int flags =
        (m_options.createNew ? Xapian::DB_CREATE_OR_OVERWRITE : Xapian::DB_CREATE_OR_OPEN) |
        Xapian::DB_NO_SYNC;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.lockWaitMs);
    auto pause = std::chrono::milliseconds(20);
    bool toldWaiting = false;
    while (true) {
      try {
        m_database = Xapian::WritableDatabase(m_options.indexFolder, flags);
        return Status::Ok();
      } catch (const Xapian::DatabaseLockError& error) {
        if (std::chrono::steady_clock::now() >= deadline) {
          return Status::Error("the index " + m_options.indexFolder +
                               " stayed locked by another indexer: " + error.get_description());
        }
        if (!toldWaiting) {
          m_log << "IndexHTMLZarn: waiting for another indexer to finish with "
                << m_options.indexFolder << "\n";
          toldWaiting = true;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(500));
      } catch (const Xapian::DatabaseError& error) {
        // Corrupt tables, a wrong format, unreadable files: not the lock.
        return RefuseDamagedIndex(error);
      } catch (const Xapian::Error& error) {
        return Status::Error("the index " + m_options.indexFolder +
                             " cannot be opened: " + error.get_description());
      }
    }
  }

  // An index that cannot be opened or read takes no more documents. Its marker goes,
  // so that the program sees no index and builds a new one at its next pass
  // instead of failing on this one for ever.
  Status RefuseDamagedIndex(const Xapian::Error& error) {
    std::string message =
        "the index " + m_options.indexFolder + " is unusable: " + error.get_description();
    if (!m_options.createNew) {
      std::error_code ignored;
      fs::remove(JoinPath(m_options.indexFolder, kSegmentsFile), ignored);
      message += "; it is marked for rebuilding";
    }
    return Status::Error(message);
  }

  static WorkItem Note(std::string line, bool isSkip) {
    WorkItem item;
    item.note = std::move(line);
    item.noteIsSkip = isSkip;
    return item;
  }

  // The bytes an item may take while built: its file, up to what is read.
  uint64_t CostOf(uint64_t fileBytes) const {
    const uint64_t readCap = static_cast<uint64_t>(m_options.maxTextBytes) * 3 + 1;
    return std::max<uint64_t>(1, std::min(fileBytes, readCap));
  }

  void ListConvertedFiles(std::vector<WorkItem>& items) {
    bool listed = false;
    std::vector<std::string> names = ListFileNames(m_options.tempFolder, listed);
    for (const std::string& name : names) {
      std::string originalName = OriginalNameForTempFile(name);
      if (originalName.empty()) continue;
      const std::string tempPath = JoinPath(m_options.tempFolder, name);
      FileFacts tempFacts;
      if (!StatFile(tempPath, tempFacts) || !tempFacts.isRegular) continue;

      std::string originalPath = JoinPath(m_strFolder, originalName);
      FileFacts facts;
      if (!StatFile(originalPath, facts) && originalName != name.substr(0, name.size() - 5)) {
        // "x.ppt.rtf.html" from an RTF document that is itself named x.ppt.rtf.
        originalName = name.substr(0, name.size() - 5);
        originalPath = JoinPath(m_strFolder, originalName);
      }
      if (!StatFile(originalPath, facts)) {
        items.push_back(Note(
            "IndexHTMLZarn: skipped " + tempPath + ": its document " + originalPath + " is gone\n",
            true));
        continue;
      }
      m_converted.insert(originalPath);
      WorkItem item;
      item.readPath = tempPath;
      item.format = DocumentFormat::kSniff;
      item.path = originalPath;
      item.facts = facts;
      item.kind = KindOfConverted(originalName);
      item.tempPath = tempPath;
      item.cost = CostOf(tempFacts.size);
      items.push_back(std::move(item));
    }
  }

  void ListPlainTextFiles(std::vector<WorkItem>& items) {
    std::vector<std::string> names = ListFileNames(m_strFolder, m_bFolderListed);
    if (!m_bFolderListed) {
      items.push_back(Note("IndexHTMLZarn: cannot list the folder " + m_strFolder + "\n", false));
      return;
    }
    for (const std::string& name : names) {
      const std::string path = JoinPath(m_strFolder, name);
      const std::string lowered = ToLower(path);
      if (!IsPlainTextName(lowered, m_textTypes)) continue;
      if (m_converted.count(path) != 0) continue;
      FileFacts facts;
      if (!StatFile(path, facts)) {
        const int error = errno;
        items.push_back(
            Note("IndexHTMLZarn: skipped " + path + ": " + std::strerror(error) + "\n", true));
        continue;
      }
      if (!facts.isRegular) continue;  // a folder or a device named like text
      if (IsUnchanged(path, facts)) {
        ++m_report.unchanged;
        continue;
      }
      const bool markup = EndsWith(lowered, ".htm") || EndsWith(lowered, ".html");
      WorkItem item;
      item.readPath = path;
      item.format = markup ? DocumentFormat::kSniff : DocumentFormat::kPlainText;
      item.path = path;
      item.facts = facts;
      item.cost = CostOf(facts.size);
      items.push_back(std::move(item));
    }
  }

  // The number of worker threads for these items; 0: build on this thread.
  size_t WorkersFor(const std::vector<WorkItem>& items) const {
    size_t workers = m_options.workerThreads;
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    workers = std::min(workers, kMaxWorkers);
    if (workers <= 1) return 0;
    size_t documents = 0;
    uint64_t bytes = 0;
    for (const WorkItem& item : items) {
      if (item.IsNote()) continue;
      ++documents;
      bytes += item.cost;
    }
    if (documents < kMinDocumentsForWorkers || bytes < kMinBytesForWorkers) return 0;
    return std::min(workers, documents);
  }

  void BuildAndAddDocuments(const std::vector<WorkItem>& items) {
    const size_t workers = WorkersFor(items);
    if (workers != 0) {
      CBuildPipeline pipeline(items, workers,
                              [this](const WorkItem& item, Xapian::TermGenerator& generator) {
                                return BuildDocument(item, generator);
                              });
      if (pipeline.ThreadCount() != 0) {
        for (size_t i = 0; i < items.size(); ++i) {
          if (items[i].IsNote()) {
            AddNote(items[i]);
          } else {
            AddBuiltDocument(items[i], pipeline.Take(i));
          }
        }
        return;
      }
    }
    for (const WorkItem& item : items) {
      if (item.IsNote()) {
        AddNote(item);
      } else {
        AddBuiltDocument(item, BuildDocument(item, m_termGenerator));
      }
    }
  }

  void AddNote(const WorkItem& item) {
    m_log << item.note;
    if (item.noteIsSkip) ++m_report.skipped;
  }

  bool IsUnchanged(const std::string& path, const FileFacts& facts) {
    const std::string term = TermKey(kUniquePrefix, path);
    Xapian::PostingIterator posting = m_database.postlist_begin(term);
    if (posting == m_database.postlist_end(term)) return false;
    const Xapian::Document stored = m_database.get_document(*posting);
    return stored.get_value(kSlotPath) == path &&
           stored.get_value(kSlotSize) == std::to_string(facts.size) &&
           stored.get_value(kSlotModifiedNs) == std::to_string(facts.modifiedNs);
  }

  // Reads the item's file and builds its document. Called on worker threads:
  // it touches nothing but its arguments and the run's fixed settings.
  BuiltDocument BuildDocument(const WorkItem& item, Xapian::TermGenerator& generator) const {
    BuiltDocument built;
    Result<ExtractedDocument> read =
        ReadDocument(item.readPath, item.format, m_options.maxTextBytes);
    if (!read.ok()) {
      built.error = read.status().message();
      return built;
    }
    const ExtractedDocument& extracted = *read;
    const std::string kind = !item.kind.empty() ? item.kind : extracted.isHtml ? "html" : "text";
    const std::string& path = item.path;
    Xapian::Document& document = built.document;
    generator.set_document(document);
    if (!extracted.title.empty()) {
      generator.index_text(extracted.title);
      generator.index_text(extracted.title, 1, std::string(kTitlePrefix));
      generator.increase_termpos();
    }
    // The name without its ending: "budget 2023.xls" is found by "budget".
    std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    generator.index_text(DecodeUnknownText(name));
    generator.increase_termpos();
    generator.index_text(extracted.text);
    // The generator keeps a reference to its document, and Xapian counts
    // references without atomics: it lets go here, on the building thread,
    // so the document handed over has a single owner.
    generator.set_document(Xapian::Document());

    document.add_boolean_term(TermKey(kUniquePrefix, path));
    document.add_boolean_term(TermKey(kFolderPrefix, m_strFolder));
    document.add_boolean_term(std::string(kKindPrefix) + kind);
    document.add_value(kSlotPath, path);
    document.add_value(kSlotTitle, extracted.title);
    document.add_value(kSlotSize, std::to_string(item.facts.size));
    document.add_value(kSlotModifiedNs, std::to_string(item.facts.modifiedNs));
    document.add_value(kSlotKind, kind);
    document.set_data(std::string(CutUtf8(extracted.text, m_nSnippetBytes)));
    built.wasCut = extracted.wasCut;
    built.textBytes = extracted.text.size();
    return built;
  }

  // Adds a built document to the index (main thread only).
  void AddBuiltDocument(const WorkItem& item, BuiltDocument built) {
    if (built.failure) std::rethrow_exception(built.failure);
    const std::string& path = item.path;
    if (!built.error.empty()) {
      if (item.tempPath.empty()) {
        m_log << "IndexHTMLZarn: skipped " << path << ": " << built.error << "\n";
      } else {
        m_log << "IndexHTMLZarn: skipped " << path << " (converted file " << item.tempPath << " "
              << built.error << ")\n";
      }
      ++m_report.skipped;
      return;
    }
    if (built.wasCut) {
      m_log << "IndexHTMLZarn: " << path << ": only the first " << m_options.maxTextBytes
            << " bytes of text are indexed\n";
    }
    m_database.replace_document(TermKey(kUniquePrefix, path), built.document);
    ++m_report.indexed;

    m_nBufferedTextBytes += built.textBytes;
    if (m_nBufferedTextBytes >= kTextBytesPerCommit) {
      m_database.commit();
      m_nBufferedTextBytes = 0;
    }
  }

  // Children of the folder that the index holds but that are gone from disk.
  void RemoveVanishedDocuments() {
    if (!m_bFolderListed) return;  // an unreadable folder proves nothing
    const std::string folderTerm = TermKey(kFolderPrefix, m_strFolder);
    std::vector<Xapian::docid> gone;
    for (Xapian::PostingIterator it = m_database.postlist_begin(folderTerm);
         it != m_database.postlist_end(folderTerm); ++it) {
      const std::string path = m_database.get_document(*it).get_value(kSlotPath);
      if (!path.empty() && !EntryExists(path)) gone.push_back(*it);
    }
    for (Xapian::docid id : gone) {
      m_database.delete_document(id);
      ++m_report.removed;
    }
  }

  const IndexerOptions& m_options;
  std::ostream& m_log;
  Xapian::TermGenerator m_termGenerator;
  Xapian::WritableDatabase m_database;
  std::string m_strFolder;
  std::vector<std::string> m_textTypes;
  std::unordered_set<std::string> m_converted;
  size_t m_nSnippetBytes = 0;
  size_t m_nBufferedTextBytes = 0;
  bool m_bFolderListed = false;
  IndexerReport m_report;
};

}  // namespace

std::string OriginalNameForTempFile(std::string_view tempName) {
  constexpr std::string_view kHtml = ".html";
  if (!EndsWith(tempName, kHtml) || tempName.size() == kHtml.size()) return {};
  std::string_view original = tempName.substr(0, tempName.size() - kHtml.size());
  if (EndsWith(original, ".rtf")) {
    const std::string_view presentation = original.substr(0, original.size() - 4);
    const std::string lowered = ToLower(presentation);
    if (EndsWith(lowered, ".ppt") || EndsWith(lowered, ".pptx")) original = presentation;
  }
  return std::string(original);
}

Result<IndexerReport> RunIndexer(const IndexerOptions& options, std::ostream& log) {
  return CFolderIndexer(options, log).Run();
}

}  // namespace quillory::engine
