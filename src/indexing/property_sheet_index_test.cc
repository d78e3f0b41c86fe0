/*
 * Tests of CPropertySheetIndex inside an IndexingSandbox. Unattended passes go through
 * RunUnattendedPass, and RecordingConversions logs each Office conversion as one line in a shared
 * vector. The sandbox records every indexer run with its arguments, working folder and the
 * temporary files present. The tests cover construction, the register across passes, the create
 * flag, an index lost mid-pass, odd names and roots, and the page handlers. They also cover the
 * interactive pass, whose progress calls FakeView records in order.
 */
#include "indexing/property_sheet_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "indexing/indexing_test_support.h"
#include "indexing/unattended_pass.h"

namespace quillory {
namespace {

// Check boxes and list entries are plain fields, so handlers' reads and writes can be set and
// inspected. Progress and status calls are logged as short strings in call order.
class FakeView : public IIndexView {
 public:
  IndexCheckBoxes boxes;
  std::vector<std::string> entries;
  std::string chosenFolder;
  std::vector<std::string> calls;  // progress calls, in order

  IndexCheckBoxes ReadCheckBoxes() override { return boxes; }
  void ShowCheckBoxes(const IndexCheckBoxes& shown) override { boxes = shown; }
  std::vector<std::string> FolderListEntries() override { return entries; }
  void AddFolderListEntry(const std::string& folder) override { entries.push_back(folder); }
  void ClearFolderList() override { entries.clear(); }
  std::string ChooseFolder() override { return chosenFolder; }
  void SetIndexButtonEnabled(bool isEnabled) override {
    calls.push_back(isEnabled ? "enable" : "disable");
  }
  void SetStatusText(const std::string& text) override { calls.push_back("status " + text); }
  void SetProgressRange(int lower, int upper) override {
    calls.push_back("range " + std::to_string(lower) + ".." + std::to_string(upper));
  }
  void SetProgressStep(int step) override { calls.push_back("step " + std::to_string(step)); }
  void SetProgressPosition(int position) override {
    calls.push_back("position " + std::to_string(position));
  }
  void StepProgress() override { calls.push_back("stepit"); }
};

// Converts Unix seconds to the file clock through sys_seconds and from_sys, so a test can give
// exact stamps.
void SetModifiedSeconds(const std::string& path, int64_t seconds) {
  std::filesystem::last_write_time(path,
                                   std::filesystem::file_time_type::clock::from_sys(
                                       std::chrono::sys_seconds(std::chrono::seconds(seconds))));
}

class IndexPass : public ::testing::Test {
 protected:
  // Every page gets its own RecordingConversions over the fixture's shared vector, so all pages
  // log into one place.
  std::unique_ptr<CPropertySheetIndex> MakePage(IIndexView* view = nullptr) {
    auto page = std::make_unique<CPropertySheetIndex>(box.env, box.registry, view);
    page->SetOfficeConversions(std::make_unique<RecordingConversions>(conversions));
    return page;
  }
  // Runs a pass the way "-i" does.
  void RunUnattended() {
    conversions->clear();
    box.indexerRuns.clear();
    auto page = MakePage();
    RunUnattendedPass(*page);
  }
  // Root("/x") is scratch + "docs/x"; with no argument, the docs folder itself.
  std::string Root(std::string_view relative = "") const {
    return box.scratch / (std::string("docs") + std::string(relative));
  }
  // A missing qlhash decodes from empty text.
  RegisterMap SavedRegister() const {
    return DecodeRegister(ReadWholeFile(box.IndexFolder() + "/qlhash").value_or(""));
  }

  IndexingSandbox box;
  std::shared_ptr<std::vector<std::string>> conversions =
      std::make_shared<std::vector<std::string>>();
};

// "\r\n\r\n" yields an empty entry. The last line "/e/fg" (5 bytes) is kept, while "/e/f" in the
// second list (4 bytes) is dropped. Build-new is on without an index and off once one is present.
TEST_F(IndexPass, ConstructionReadsOptionsRootFoldersAndTextTypes) {
  box.SetOption(settings::kIndexPdf, "1");
  box.SetOption(settings::kIndexXls, " 1 ");
  box.SetOption(settings::kIndexDoc, "yes");
  WriteWholeFile(box.dataFolder + "res/indexlist.txt", "/a/b\r\n\r\n/c/d\r\n/e/fg");
  auto page = MakePage();
  EXPECT_TRUE(page->m_bIndexPdf);
  EXPECT_TRUE(page->m_bIndexXls);
  EXPECT_FALSE(page->m_bIndexDoc);
  EXPECT_TRUE(page->m_bBuildNewIndex);  // no index yet
  EXPECT_EQ(page->m_listRootFolders, (std::vector<std::string>{"/a/b", "", "/c/d", "/e/fg"}));
  EXPECT_EQ(page->m_listTextTypes, (std::vector<std::string>{".md"}));

  WriteWholeFile(box.dataFolder + "res/indexlist.txt", "/a/b\r\n/e/f");
  box.MakeIndexPresent();
  page = MakePage();
  EXPECT_EQ(page->m_listRootFolders, (std::vector<std::string>{"/a/b"}));
  EXPECT_FALSE(page->m_bBuildNewIndex);
}

TEST_F(IndexPass, TextTypesAreReadEvenBeforeAnyFolderIsListed) {
  auto page = MakePage();
  EXPECT_TRUE(page->m_listRootFolders.empty());
  EXPECT_EQ(page->m_listTextTypes, (std::vector<std::string>{".md"}));
}

// PDFs go through pdftohtml, whose 700-byte page stays above the threshold, so they log no
// conversion. PowerPoint goes to RTF, and Word then converts that RTF. notes.txt is neither
// converted nor registered. Both lists are sorted because conversion order follows folder listing.
TEST_F(IndexPass, FirstPassConvertsEverySelectedKindUnderItsOwnName) {
  box.SelectAllKinds();
  box.SaveRootFolders({Root()});
  box.scratch.Write("docs/report.doc", "d");
  box.scratch.Write("docs/report.pdf", "p");
  box.scratch.Write("docs/Big.XLSX", "x");
  box.scratch.Write("docs/old.xls", "x");
  box.scratch.Write("docs/slides.ppt", "s");
  box.scratch.Write("docs/notes.txt", "plain");
  box.pdftohtml = [](const std::string&, const std::string& out) {
    WriteWholeFile(out, "<body>" + std::string(700, 'a') + "</body>");
  };
  RunUnattended();

  const std::string temp = box.TemporaryFolder();
  std::vector<std::string> expected = {
      "word " + Root("/report.doc") + " > " + temp + "/report.doc.html @7",
      "excel " + Root("/Big.XLSX") + " > " + temp + "/Big.XLSX.html",
      "excel " + Root("/old.xls") + " > " + temp + "/old.xls.html",
      "ppt " + Root("/slides.ppt") + " > " + temp + "/slides.ppt.rtf",
      "word " + temp + "/slides.ppt.rtf > " + temp + "/slides.ppt.rtf.html @7",
  };
  std::vector<std::string> got = *conversions;
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);

  ASSERT_EQ(box.indexerRuns.size(), 1u);
  const IndexerRun& run = box.indexerRuns[0];
  // The first root, with no index yet, creates it. The folder is passed between the index path and
  // the temporary folder.
  EXPECT_EQ(run.arguments,
            (std::vector<std::string>{"-create", "-index", box.IndexFolder(), Root(), temp}));
  EXPECT_EQ(run.workingFolder, box.installRoot + "Quillory/res/indexer");
  EXPECT_EQ(run.temporaryFiles,
            (std::vector<std::string>{"Big.XLSX.html", "old.xls.html", "report.doc.html",
                                      "report.pdf.html", "slides.ppt.rtf", "slides.ppt.rtf.html"}));
  EXPECT_EQ(box.env.waits.back().second, kIndexerTimeoutMs);
  EXPECT_TRUE(box.TemporaryFiles().empty());

  RegisterMap saved = SavedRegister();
  // Five documents: doc, pdf, XLSX, xls and ppt. The PDF is registered although it never reached
  // the Office log.
  EXPECT_EQ(saved.size(), 5u);  // every converted document, by its real path
  EXPECT_TRUE(saved.count(Root("/Big.XLSX")));
  EXPECT_FALSE(saved.count(Root("/notes.txt")));
}

// The second pass changes nothing and leaves qlhash byte for byte the same. Then a moves one
// second forward and is converted again. b goes back in time and is not, since only a later stamp
// counts. The unchanged sub/ runs no indexer. With Excel off, the sheet is not examined and drops
// out of the register; on again, it is converted again.
TEST_F(IndexPass, LaterPassesConvertOnlyWhatMovedForward) {
  box.SetOption(settings::kIndexDoc, "1");
  box.SetOption(settings::kIndexXls, "1");
  box.SaveRootFolders({Root()});
  const std::string a = box.scratch.Write("docs/a.doc", "a");
  const std::string b = box.scratch.Write("docs/b.doc", "b");
  const std::string sheet = box.scratch.Write("docs/sub/c.xls", "c");
  SetModifiedSeconds(a, 1609459200);
  SetModifiedSeconds(b, 1609459200);
  RunUnattended();
  EXPECT_EQ(conversions->size(), 3u);
  const std::string firstRegister = *ReadWholeFile(box.IndexFolder() + "/qlhash");

  RunUnattended();  // nothing changed: nothing converted, no indexer
  EXPECT_TRUE(conversions->empty());
  EXPECT_TRUE(box.indexerRuns.empty());
  EXPECT_EQ(ReadWholeFile(box.IndexFolder() + "/qlhash"), firstRegister);

  SetModifiedSeconds(a, 1609459201);  // forward one second
  SetModifiedSeconds(b, 1609459100);  // restored with an older time
  RunUnattended();
  ASSERT_EQ(conversions->size(), 1u);
  EXPECT_EQ(conversions->at(0).substr(0, 5 + a.size()), "word " + a);
  ASSERT_EQ(box.indexerRuns.size(), 1u);
  EXPECT_EQ(box.indexerRuns[0].arguments[0], "-index");

  box.SetOption(settings::kIndexXls, "0");  // Excel off: drops out of the register
  RunUnattended();
  EXPECT_FALSE(SavedRegister().count(sheet));
  box.SetOption(settings::kIndexXls, "1");  // on again: converted again
  RunUnattended();
  EXPECT_EQ(*conversions, (std::vector<std::string>{"excel " + sheet + " > " +
                                                    box.TemporaryFolder() + "/c.xls.html"}));
}

// As text, " 987000000" sorts after " 1609459200", since '9' is greater than '1'. The test
// requires a conversion, so stamps must compare by value, and the new stamp replaces the old one.
TEST_F(IndexPass, AStampFrom2001DoesNotHideAChange) {
  box.SetOption(settings::kIndexDoc, "1");
  box.SaveRootFolders({Root()});
  box.MakeIndexPresent();
  const std::string doc = box.scratch.Write("docs/a.doc", "a");
  SetModifiedSeconds(doc, 1609459200);
  WriteWholeFile(box.IndexFolder() + "/qlhash", EncodeRegister({{doc, " 987000000"}}));
  RunUnattended();
  EXPECT_EQ(conversions->size(), 1u);
  EXPECT_EQ(SavedRegister().at(doc), " 1609459200");
}

// With no pdftohtml behaviour set, nothing is extracted and the PDF goes to Word under the same
// target name. kTextExtraction is expected to hold the PDF's path afterwards.
TEST_F(IndexPass, PdfWithoutExtractedTextGoesToWordUnderTheSameName) {
  box.SetOption(settings::kIndexPdf, "1");
  box.SaveRootFolders({Root()});
  const std::string pdf = box.scratch.Write("docs/broken.pdf", "not a pdf");
  RunUnattended();  // pdftohtml leaves nothing
  EXPECT_EQ(*conversions, (std::vector<std::string>{"word " + pdf + " > " + box.TemporaryFolder() +
                                                    "/broken.pdf.html @7"}));
  EXPECT_EQ(ReadSetting(box.SettingsPath(), settings::kTextExtraction), pdf);
}

TEST_F(IndexPass, CreateFlagForTheFirstRootAndForSubfoldersWhileNoIndexExists) {
  box.SetOption(settings::kIndexDoc, "1");
  box.SetOption(settings::kBuildNewIndex, "1");
  box.MakeIndexPresent();
  box.scratch.Write("data/Quillory/res/index/old.glass", "old");
  box.scratch.Write("data/Quillory/res/index/qlhash", EncodeRegister({{Root("/a.doc"), " 99"}}));
  box.scratch.Write("docs/a.doc", "a");
  box.scratch.Write("docs/sub/b.doc", "b");
  box.scratch.Write("other/c.doc", "c");
  box.scratch.Write("third/d.txt", "d");
  box.SaveRootFolders({Root(), box.scratch / "other", box.scratch / "third"});
  box.isIndexerWritingSegments = false;  // every indexer run fails
  RunUnattended();

  EXPECT_FALSE(FileExists(box.IndexFolder() + "/old.glass"));
  ASSERT_EQ(box.indexerRuns.size(), 4u);
  EXPECT_EQ(box.indexerRuns[0].arguments[0], "-create");
  EXPECT_EQ(box.indexerRuns[1].arguments[0], "-create");  // sub/: still no segments
  EXPECT_EQ(box.indexerRuns[2].arguments[0], "-index");   // later roots never create
  EXPECT_EQ(box.indexerRuns[3].arguments[0], "-index");
  EXPECT_EQ(conversions->size(), 3u);  // the old register was dropped
}

// Once the first run has written segments, the subfolder's run adds to the index. arguments[2] is
// the folder.
TEST_F(IndexPass, SubfolderCreatesNothingOnceSegmentsExist) {
  box.SetOption(settings::kIndexDoc, "1");
  box.SaveRootFolders({Root()});
  box.scratch.Write("docs/a.doc", "a");
  box.scratch.Write("docs/sub/b.doc", "b");
  RunUnattended();
  ASSERT_EQ(box.indexerRuns.size(), 2u);
  EXPECT_EQ(box.indexerRuns[0].arguments[0], "-create");
  EXPECT_EQ(box.indexerRuns[1].arguments[0], "-index");
  EXPECT_EQ(box.indexerRuns[1].arguments[2], Root("/sub"));
}

// The fake indexer deletes segments on each run, so sub/ starts a new index and the register is
// saved empty. The next pass, with the normal indexer, converts both documents again.
TEST_F(IndexPass, IndexLostDuringAPassIsFilledAgainByTheNextPass) {
  box.SetOption(settings::kIndexDoc, "1");
  box.SaveRootFolders({Root()});
  box.MakeIndexPresent();
  box.scratch.Write("docs/a.doc", "a");
  box.scratch.Write("docs/sub/b.doc", "b");
  // The indexer finds the index damaged and takes its marker away.
  box.indexer = [this] { DeleteFile(box.IndexFolder() + "/segments"); };
  RunUnattended();
  ASSERT_EQ(box.indexerRuns.size(), 2u);
  EXPECT_EQ(box.indexerRuns[1].arguments[0], "-create");  // sub/ starts a new index
  EXPECT_TRUE(SavedRegister().empty());                   // nothing converted so far is in an index

  box.indexer = nullptr;
  RunUnattended();
  EXPECT_EQ(conversions->size(), 2u);  // both documents again, into the new index
  EXPECT_EQ(box.indexerRuns[0].arguments[0], "-create");
  EXPECT_EQ(SavedRegister().size(), 2u);
}

TEST_F(IndexPass, PlainTextFolderRunsTheIndexerAndUnchangedFoldersDoNot) {
  box.SetOption(settings::kIndexDoc, "1");
  box.SaveRootFolders({Root()});
  box.MakeIndexPresent();
  box.scratch.Write("docs/text/readme.md", "plain");
  box.scratch.Write("docs/nothing/image.png", "png");
  box.scratch.Write("docs/doc/a.doc", "a");
  RunUnattended();
  RunUnattended();
  ASSERT_EQ(box.indexerRuns.size(), 1u);
  EXPECT_EQ(box.indexerRuns[0].arguments[2], Root("/text"));
  EXPECT_TRUE(box.indexerRuns[0].temporaryFiles.empty());
}

// The empty, relative, missing, file and unreadable roots are each passed over, and the last root
// is still walked. Every odd name is converted under its own target and registered. A subfolder
// named with a quote and a semicolon reaches the indexer as one argument. The final chmod restores
// access so the scratch folder can be removed.
TEST_F(IndexPass, BadRootsAndHostileNamesLoseNothingElse) {
  box.SelectAllKinds();
  const std::string file = box.scratch.Write("a-file.txt", "x");
  const std::vector<std::string> names = {
      "-rf.doc",         "quote\" q.doc",   "$(touch pwned).doc",
      "line\nbreak.doc", "bad\xff\xfe.doc", "back\\slash\\.doc"};
  for (const std::string& name : names) box.scratch.Write("docs/" + name, "x");
  box.scratch.Write("docs/\"; rm -rf x/inner.doc", "x");
  std::filesystem::create_directories(box.scratch / "unreadable");
  chmod((box.scratch / "unreadable").c_str(), 0);
  box.SaveRootFolders(
      {"", "relative/folder", box.scratch / "missing", file, box.scratch / "unreadable", Root()});
  RunUnattended();

  // The extra conversion is inner.doc, in the subfolder with the odd name.
  ASSERT_EQ(conversions->size(), names.size() + 1);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = Root("/" + name);
    EXPECT_NE(std::find(conversions->begin(), conversions->end(),
                        "word " + path + " > " + box.TemporaryFolder() + "/" + name + ".html @7"),
              conversions->end());
    EXPECT_TRUE(SavedRegister().count(path));
  }
  ASSERT_EQ(box.indexerRuns.size(), 2u);
  EXPECT_EQ(box.indexerRuns[1].arguments[2], Root("/\"; rm -rf x"));
  EXPECT_FALSE(FileExists("pwned"));
  // The line break of a name cannot write a line of its own into ql.ini.
  const std::string settingsText = *ReadWholeFile(box.SettingsPath());
  EXPECT_EQ(settingsText.find("\nbreak"), std::string::npos);
  chmod((box.scratch / "unreadable").c_str(), 0700);
}

// Deletes every other document of the folder at the first conversion.
class DeletingConversions : public RecordingConversions {
 public:
  using RecordingConversions::RecordingConversions;
  std::vector<std::string> victims;
  // The others are deleted before the first document is recorded. When their turn comes they have
  // no status, so NeedsConversion passes them over.
  void SaveDocumentAsText(CWordConverter& word, const std::string& source,
                          const std::string& target) override {
    for (const std::string& victim : victims)
      if (victim != source) DeleteFile(victim);
    RecordingConversions::SaveDocumentAsText(word, source, target);
  }
};

// Only one of the three is converted and registered. The single indexer run is the folder's.
TEST_F(IndexPass, DocumentDeletedDuringThePassIsPassedOver) {
  box.SetOption(settings::kIndexDoc, "1");
  box.SaveRootFolders({Root()});
  auto deleting = std::make_unique<DeletingConversions>(conversions);
  deleting->victims = {box.scratch.Write("docs/a.doc", "a"), box.scratch.Write("docs/b.doc", "b"),
                       box.scratch.Write("docs/c.doc", "c")};
  auto page = MakePage();
  page->SetOfficeConversions(std::move(deleting));
  RunUnattendedPass(*page);
  EXPECT_EQ(conversions->size(), 1u);
  EXPECT_EQ(SavedRegister().size(), 1u);
  EXPECT_EQ(box.indexerRuns.size(), 1u);
}

// Cutting 3 bytes leaves a's pair readable and loses b's. a's stamp of 4000000000 is not exceeded,
// so only b is converted.
TEST_F(IndexPass, DamagedRegisterStillFinishesThePass) {
  box.SetOption(settings::kIndexDoc, "1");
  box.SaveRootFolders({Root()});
  box.MakeIndexPresent();
  const std::string a = box.scratch.Write("docs/a.doc", "a");
  const std::string b = box.scratch.Write("docs/b.doc", "b");
  const std::string good = EncodeRegister({{a, " 4000000000"}, {b, " 4000000000"}});
  WriteWholeFile(box.IndexFolder() + "/qlhash", good.substr(0, good.size() - 3));
  RunUnattended();
  ASSERT_EQ(conversions->size(), 1u);  // a was read before the damage
  EXPECT_EQ(conversions->at(0).substr(0, 5 + b.size()), "word " + b);
}

// With no folders and an attached view, the unattended pass makes no view call and launches
// nothing. It still saves the register, which is empty, and as written this is two zero bytes.
TEST_F(IndexPass, UnattendedPassWithoutFoldersSavesAnEmptyRegister) {
  box.MakeIndexPresent();
  WriteWholeFile(box.IndexFolder() + "/qlhash", EncodeRegister({{"/gone.doc", " 1"}}));
  FakeView view;
  auto page = MakePage(&view);
  RunUnattendedPass(*page);
  EXPECT_TRUE(view.calls.empty());
  EXPECT_EQ(ReadWholeFile(box.IndexFolder() + "/qlhash"), std::string(2, '\0'));
  EXPECT_TRUE(box.env.launches.empty());
}

// Each folder, including one with quotes, a dash word, a trailing backslash or a line break,
// arrives as one argument. The class path is one argument joined by ';'. With create false there
// is no "-create".
TEST_F(IndexPass, IndexerCommandLineQuotesEveryFolder) {
  for (const std::string& folder : {std::string("/data/e:"), std::string("/d/\"quoted\" -create"),
                                    std::string("/d/a\\"), std::string("/d/$(id)\n`x`")}) {
    SCOPED_TRACE(folder);
    std::vector<std::string> arguments =
        SplitCommandLine(BuildIndexerCommandLine("/i r/", "/d r/Quillory/", folder, false));
    EXPECT_EQ(arguments, (std::vector<std::string>{
                             "/i r/Quillory/res/j2/bin/java", "-classpath",
                             "/i r/Quillory/res/indexer/lucene-demos-1.3-rc1.jar;/i "
                             "r/Quillory/res/indexer/lucene-1.3-rc1.jar;/i r/Quillory/res",
                             "IndexHTMLZarn", "-index", "/d r/Quillory/res/index", folder,
                             "/d r/Quillory/res/indexer/temp"}));
  }
}

// A cancelled choice still writes the list file, empty. The same folder chosen twice is kept
// twice. An entry holding CR LF is left out by OnSave. OnClear does not touch the file.
// OnIncludePdf saves only IndexPDF, so IndexXLS stays "0" in the file while the member is on.
TEST_F(IndexPass, PageHandlersKeepTheListAndTheSettings) {
  FakeView view;
  auto page = MakePage(&view);
  page->InitializeView();
  EXPECT_TRUE(view.boxes.isBuildNewIndex);  // first use: no index

  view.chosenFolder = "";  // cancelled: the list file is still written
  page->OnAddFolder();
  EXPECT_EQ(ReadWholeFile(box.dataFolder + "res/indexlist.txt"), "");
  view.chosenFolder = "/home/u/Docs";
  page->OnAddFolder();
  page->OnAddFolder();  // the same folder twice: nothing checks
  EXPECT_EQ(ReadWholeFile(box.dataFolder + "res/indexlist.txt"),
            "/home/u/Docs\r\n/home/u/Docs\r\n");
  view.entries.push_back("/evil\r\n/etc");
  page->OnSave();  // a name with a line break never reaches the list file
  EXPECT_EQ(ReadWholeFile(box.dataFolder + "res/indexlist.txt"),
            "/home/u/Docs\r\n/home/u/Docs\r\n");

  page->OnClear();
  EXPECT_TRUE(view.entries.empty());
  EXPECT_TRUE(page->m_listRootFolders.empty());
  EXPECT_EQ(ReadWholeFile(box.dataFolder + "res/indexlist.txt"),
            "/home/u/Docs\r\n/home/u/Docs\r\n");

  view.boxes.isIndexPdf = true;
  view.boxes.isIndexXls = true;
  page->OnIncludePdf();  // writes its own key only
  EXPECT_EQ(ReadSetting(box.SettingsPath(), settings::kIndexPdf), "1");
  EXPECT_EQ(ReadSetting(box.SettingsPath(), settings::kIndexXls), "0");
  EXPECT_TRUE(page->m_bIndexXls);
  view.boxes.isBuildNewIndex = false;
  page->OnCreateNewIndex();
  EXPECT_EQ(ReadSetting(box.SettingsPath(), settings::kBuildNewIndex), "0");
}

// Answering No starts no pass: write.lock stays, the register keeps its one entry, IndexDoc is not
// written, and the view gets no progress call.
TEST_F(IndexPass, IndexDocumentsAsksBeforeRemovingAnIndexAndNoKeepsEverything) {
  box.MakeIndexPresent();
  box.SaveRootFolders({Root()});
  WriteWholeFile(box.IndexFolder() + "/qlhash", EncodeRegister({{"/x.doc", " 1"}}));
  WriteWholeFile(box.IndexFolder() + "/write.lock", "");
  FakeView view;
  auto page = MakePage(&view);
  page->InitializeView();
  view.boxes.isBuildNewIndex = true;
  view.boxes.isIndexDoc = true;
  box.env.messageAnswer = MessageBoxAnswer::kNo;
  page->OnIndexDocuments();
  page->WaitForIndexThread();
  ASSERT_EQ(box.env.messages.size(), 1u);
  EXPECT_EQ(box.env.messages[0].text, kRemoveIndexQuestion);
  EXPECT_EQ(box.env.messages[0].kind, MessageBoxKind::kYesNo);
  EXPECT_TRUE(FileExists(box.IndexFolder() + "/write.lock"));
  EXPECT_EQ(SavedRegister().size(), 1u);
  EXPECT_EQ(ReadSetting(box.SettingsPath(), settings::kIndexDoc), "0");
  EXPECT_TRUE(view.calls.empty());
}

// With no index there is no question and build-new is ticked. The worker disables the button, sets
// the range to the two folders, and shows each folder then steps. At the end it enables the
// button, resets the position and shows the completion text.
TEST_F(IndexPass, IndexDocumentsRunsThePassOnAWorkerWithProgress) {
  box.scratch.Write("docs/a.txt", "a");
  box.scratch.Write("docs/sub/b.txt", "b");
  box.SaveRootFolders({Root()});
  FakeView view;
  auto page = MakePage(&view);
  page->InitializeView();
  view.boxes.isIndexPdf = true;
  page->OnIndexDocuments();  // no index yet: no question, "Create New Index" ticked
  page->WaitForIndexThread();
  EXPECT_TRUE(box.env.messages.empty());
  EXPECT_TRUE(view.boxes.isBuildNewIndex);
  EXPECT_EQ(ReadSetting(box.SettingsPath(), settings::kIndexPdf), "1");
  EXPECT_EQ(view.calls,
            (std::vector<std::string>{"disable", "range 0..2", "step 1", "position 0",
                                      "status Indexing " + Root(), "stepit",
                                      "status Indexing " + Root("/sub"), "stepit", "enable",
                                      "position 0", "status Indexing is complete"}));
  ASSERT_EQ(box.indexerRuns.size(), 2u);
  EXPECT_EQ(box.indexerRuns[0].arguments[0], "-create");
}

}  // namespace
}  // namespace quillory
