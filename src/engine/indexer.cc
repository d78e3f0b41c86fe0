#include "engine/indexer.h"

#include <sys/stat.h>
#include <xapian.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unordered_set>

#include "engine/atomic_file.h"
#include "engine/document_reader.h"
#include "engine/index_layout.h"
#include "engine/text_decode.h"
#include "indexing/text_types.h"
#include "platform/command_line.h"
#include "platform/text_encoding.h"

namespace quillory::engine {

namespace fs = std::filesystem;

namespace {

// Changes buffered before an intermediate commit, so a run over a huge folder
// keeps its memory bounded; ordinary folders commit once, at the end.
constexpr size_t kTextBytesPerCommit = 96u << 20;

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
    // Only the words as written are indexed; the searcher finds the other
    // forms of a word through its stem (searcher.cc). Indexing stems as well
    // doubles the postings and costs about 40% more time.
    m_termGenerator.set_stemming_strategy(Xapian::TermGenerator::STEM_NONE);
    m_termGenerator.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
  }

  Result<IndexerReport> Run() {
    Status opened = OpenDatabase();
    if (!opened.ok()) return opened;
    try {
      IndexConvertedFiles();
      IndexPlainTextFiles();
      RemoveVanishedDocuments();
      m_database.commit();
      m_database.close();
    } catch (const Xapian::Error& error) {
      return Result<IndexerReport>::Error("the index could not be written: " +
                                          error.get_description());
    }
    const std::string marker = JoinPath(m_options.indexFolder, kSegmentsFile);
    if (!ReplaceFileAtomically(marker, "Quillory index (Xapian)\n")) {
      return Result<IndexerReport>::Error("cannot write " + marker + ": " + std::strerror(errno));
    }
    return m_report;
  }

 private:
  Status OpenDatabase() {
    std::error_code ignored;
    fs::create_directories(m_options.indexFolder, ignored);
    const int flags =
        m_options.createNew ? Xapian::DB_CREATE_OR_OVERWRITE : Xapian::DB_CREATE_OR_OPEN;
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

  // An index that cannot be opened takes no more documents. Its marker goes,
  // so that the program sees no index and builds a new one at its next pass
  // instead of failing on this one for ever.
  Status RefuseDamagedIndex(const Xapian::Error& error) {
    std::string message =
        "the index " + m_options.indexFolder + " cannot be opened: " + error.get_description();
    if (!m_options.createNew) {
      std::error_code ignored;
      fs::remove(JoinPath(m_options.indexFolder, kSegmentsFile), ignored);
      message += "; it is marked for rebuilding";
    }
    return Status::Error(message);
  }

  void IndexConvertedFiles() {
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
        m_log << "IndexHTMLZarn: skipped " << tempPath << ": its document " << originalPath
              << " is gone\n";
        ++m_report.skipped;
        continue;
      }
      m_converted.insert(originalPath);
      Result<ExtractedDocument> document =
          ReadDocument(tempPath, DocumentFormat::kSniff, m_options.maxTextBytes);
      if (!document.ok()) {
        m_log << "IndexHTMLZarn: skipped " << originalPath << " (converted file " << tempPath << " "
              << document.status().message() << ")\n";
        ++m_report.skipped;
        continue;
      }
      AddDocument(originalPath, facts, KindOfConverted(originalName), *document);
    }
  }

  void IndexPlainTextFiles() {
    std::vector<std::string> names = ListFileNames(m_strFolder, m_bFolderListed);
    if (!m_bFolderListed) {
      m_log << "IndexHTMLZarn: cannot list the folder " << m_strFolder << "\n";
      return;
    }
    for (const std::string& name : names) {
      const std::string path = JoinPath(m_strFolder, name);
      const std::string lowered = ToLower(path);
      if (!IsPlainTextName(lowered, m_textTypes)) continue;
      if (m_converted.count(path) != 0) continue;
      FileFacts facts;
      if (!StatFile(path, facts)) {
        m_log << "IndexHTMLZarn: skipped " << path << ": " << std::strerror(errno) << "\n";
        ++m_report.skipped;
        continue;
      }
      if (!facts.isRegular) continue;  // a folder or a device named like text
      if (IsUnchanged(path, facts)) {
        ++m_report.unchanged;
        continue;
      }
      const bool markup = EndsWith(lowered, ".htm") || EndsWith(lowered, ".html");
      Result<ExtractedDocument> document =
          ReadDocument(path, markup ? DocumentFormat::kSniff : DocumentFormat::kPlainText,
                       m_options.maxTextBytes);
      if (!document.ok()) {
        m_log << "IndexHTMLZarn: skipped " << path << ": " << document.status().message() << "\n";
        ++m_report.skipped;
        continue;
      }
      AddDocument(path, facts, document->isHtml ? "html" : "text", *document);
    }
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

  void AddDocument(const std::string& path, const FileFacts& facts, const std::string& kind,
                   const ExtractedDocument& extracted) {
    if (extracted.wasCut) {
      m_log << "IndexHTMLZarn: " << path << ": only the first " << m_options.maxTextBytes
            << " bytes of text are indexed\n";
    }
    Xapian::Document document;
    m_termGenerator.set_document(document);
    if (!extracted.title.empty()) {
      m_termGenerator.index_text(extracted.title);
      m_termGenerator.index_text(extracted.title, 1, std::string(kTitlePrefix));
      m_termGenerator.increase_termpos();
    }
    // The name without its ending: "budget 2023.xls" is found by "budget".
    std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    m_termGenerator.index_text(DecodeUnknownText(name));
    m_termGenerator.increase_termpos();
    m_termGenerator.index_text(extracted.text);

    const std::string uniqueTerm = TermKey(kUniquePrefix, path);
    document.add_boolean_term(uniqueTerm);
    document.add_boolean_term(TermKey(kFolderPrefix, m_strFolder));
    document.add_boolean_term(std::string(kKindPrefix) + kind);
    document.add_value(kSlotPath, path);
    document.add_value(kSlotTitle, extracted.title);
    document.add_value(kSlotSize, std::to_string(facts.size));
    document.add_value(kSlotModifiedNs, std::to_string(facts.modifiedNs));
    document.add_value(kSlotKind, kind);
    document.set_data(std::string(CutUtf8(extracted.text, m_nSnippetBytes)));
    m_database.replace_document(uniqueTerm, document);
    ++m_report.indexed;

    m_nBufferedTextBytes += extracted.text.size();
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
