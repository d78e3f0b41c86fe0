// The indexer building documents on worker threads gives the same index, the
// same log and the same counts as building them all on the calling thread.

#include "engine/indexer.h"

#include <gtest/gtest.h>
#include <xapian.h>

#include <sstream>
#include <string>

#include "testing/fake_env.h"

namespace quillory::engine {
namespace {

// Everything the index holds, document by document in docid order: values,
// stored text, and every term with its within-document frequency and
// positions.
std::string DumpIndex(const std::string& folder) {
  Xapian::Database database(folder);
  std::ostringstream dump;
  for (Xapian::PostingIterator it = database.postlist_begin(""); it != database.postlist_end("");
       ++it) {
    const Xapian::Document document = database.get_document(*it);
    dump << "doc " << *it << "\n";
    for (Xapian::ValueIterator value = document.values_begin(); value != document.values_end();
         ++value) {
      dump << "  value " << value.get_valueno() << " " << *value << "\n";
    }
    dump << "  data " << document.get_data() << "\n";
    for (Xapian::TermIterator term = document.termlist_begin(); term != document.termlist_end();
         ++term) {
      dump << "  term " << *term << " " << term.get_wdf() << " @";
      for (Xapian::PositionIterator position = term.positionlist_begin();
           position != term.positionlist_end(); ++position) {
        dump << " " << *position;
      }
      dump << "\n";
    }
  }
  return dump.str();
}

struct RunOutcome {
  IndexerReport report;
  std::string log;
  std::string dump;
};

class IndexerWorkersTest : public ::testing::Test {
 protected:
  // A folder that takes the worker path: 40 small documents, a few large ones
  // (some cut at the text cap), HTML, Windows-1252 text, a binary file with a
  // text name, and converted files, one of them for a document that is gone.
  IndexerWorkersTest() {
    for (int i = 0; i < 40; ++i) {
      std::string text = "common note number" + std::to_string(i) + "\n";
      for (int line = 0; line < i % 7 + 1; ++line) {
        text += "line " + std::to_string(line) + " of the quick brown fox " +
                std::to_string(i * line) + "\n";
      }
      m_scratch.Write("docs/note" + std::to_string(i) + ".txt", text);
    }
    for (int i = 0; i < 3; ++i) {
      std::string text;
      while (text.size() < 150000) {
        text += "large" + std::to_string(i) + " block " + std::to_string(text.size()) + " ";
      }
      m_scratch.Write("docs/large" + std::to_string(i) + ".txt", text);
    }
    std::string page = "<html><head><title>Big page</title></head><body>";
    while (page.size() < 120000) page += "<p>paragraph " + std::to_string(page.size()) + "</p>";
    m_scratch.Write("docs/page.html", page + "</body></html>");
    m_scratch.Write("docs/latin.txt",
                    "caf\xE9 cr\xE8me br\xFBl\xE9"
                    "e\n");
    m_scratch.Write("docs/binary.txt", std::string("\x7F"
                                                   "ELF\0\0\0\x01\x02",
                                                   9));
    m_scratch.Write("docs/report.doc", "binary word document stands here");
    m_scratch.Write("temp/report.doc.html",
                    "<html><title>Quarterly report</title><body>revenue grew</body></html>");
    m_scratch.Write("temp/gone.doc.html", "<html><body>orphan</body></html>");
    m_scratch.Write("docs/empty.pdf", "%PDF-1.4");
    m_scratch.Write("temp/empty.pdf.html", "");
  }

  RunOutcome Run(size_t workers, const std::string& indexName) {
    IndexerOptions options;
    options.indexFolder = m_scratch / indexName;
    options.documentFolder = m_scratch / "docs";
    options.tempFolder = m_scratch / "temp";
    options.createNew = true;
    options.maxTextBytes = 100000;  // the large files are cut
    options.workerThreads = workers;
    std::ostringstream log;
    Result<IndexerReport> report = RunIndexer(options, log);
    EXPECT_TRUE(report.ok()) << report.status().message();
    RunOutcome outcome;
    if (report.ok()) outcome.report = *report;
    outcome.log = log.str();
    outcome.dump = DumpIndex(options.indexFolder);
    return outcome;
  }

  ScratchFolder m_scratch;
};

TEST_F(IndexerWorkersTest, WorkersBuildTheSameIndexAsOneThread) {
  const RunOutcome single = Run(1, "single");
  EXPECT_EQ(single.report.indexed, 47u);  // 40 + 3 + page + latin + report + empty
  EXPECT_EQ(single.report.skipped, 2u);   // binary.txt, gone.doc.html
  EXPECT_NE(single.log.find("only the first 100000 bytes"), std::string::npos) << single.log;
  EXPECT_NE(single.log.find("binary.txt"), std::string::npos) << single.log;
  EXPECT_NE(single.log.find("gone.doc"), std::string::npos) << single.log;

  for (size_t workers : {2u, 4u}) {
    SCOPED_TRACE(workers);
    const RunOutcome parallel = Run(workers, "workers" + std::to_string(workers));
    EXPECT_EQ(parallel.report.indexed, single.report.indexed);
    EXPECT_EQ(parallel.report.skipped, single.report.skipped);
    EXPECT_EQ(parallel.report.unchanged, single.report.unchanged);
    EXPECT_EQ(parallel.report.removed, single.report.removed);
    EXPECT_EQ(parallel.log, single.log);
    EXPECT_TRUE(parallel.dump == single.dump) << "the indexes differ";
  }
}

}  // namespace
}  // namespace quillory::engine
