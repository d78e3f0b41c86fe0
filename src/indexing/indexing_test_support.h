#pragma once
// A scratch installation and data folder for tests of the indexing pass, with
// fake outside programs behind FakeEnv: pdftohtml, brevold and the indexer
// run as callbacks that record their arguments and leave the files a real
// program would leave.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/word_converter.h"
#include "env/folders.h"
#include "env/settings.h"
#include "indexing/property_sheet_index.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {

struct IndexerRun {
  std::vector<std::string> arguments;  // after the class name
  std::string workingFolder;
  std::vector<std::string> temporaryFiles;  // sorted, when the indexer started
};

class IndexingSandbox {
 public:
  IndexingSandbox() {
    ResetDataRootForTesting();
    installRoot = scratch.Path() + "/install/";
    dataRoot = scratch.Path() + "/data/";
    dataFolder = dataRoot + "Quillory/";
    env.variables["TOVRANE_PATH"] = installRoot;
    scratch.Write("install/tovrane/res/tovrane.ini",
                  "[Parameters]\r\nData Folder=" + dataRoot +
                      "\r\n[Quillory]\r\nConversions Per Instance of Word=7\r\n");
    scratch.Write("install/Quillory/res/indexer/textfiletypes.txt", ".md\r\n");
    CreateFolders(dataFolder + "res");
    env.onLaunch = [this](const LaunchRequest& request) { return OnLaunch(request); };
  }
  ~IndexingSandbox() { ResetDataRootForTesting(); }

  std::string SettingsPath() const { return dataFolder + "res/ql.ini"; }
  std::string TemporaryFolder() const { return dataFolder + "res/indexer/temp"; }
  std::string IndexFolder() const { return dataFolder + "res/index"; }

  void SetOption(const SettingKey& key, std::string_view value) {
    WriteSetting(SettingsPath(), key, value);
  }
  void SelectAllKinds() {
    for (const SettingKey* key :
         {&settings::kIndexDoc, &settings::kIndexXls, &settings::kIndexPdf, &settings::kIndexPpt})
      SetOption(*key, "1");
  }
  void SaveRootFolders(const std::vector<std::string>& folders) {
    std::string text;
    for (const std::string& folder : folders) text += folder + "\r\n";
    WriteWholeFile(dataFolder + "res/indexlist.txt", text);
  }
  void MakeIndexPresent() { scratch.Write("data/Quillory/res/index/segments", ""); }
  // Installs the OCR engine link (pointing at a real file).
  void InstallOcrEngine() {
    std::filesystem::create_directories(installRoot + "brevold/ocr");
    std::filesystem::create_symlink("/bin/sh", installRoot + "brevold/ocr/tesseract");
  }

  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> names;
    if (auto entries = ListFolder(TemporaryFolder()))
      for (const FolderEntry& entry : *entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchFolder scratch;
  FakeEnv env;
  CAutomationRegistry registry;
  std::string installRoot, dataRoot, dataFolder;

  // Fake programs. pdftohtml(input, output) and brevold(input) default to
  // doing nothing; the indexer writes "segments" unless told otherwise.
  std::function<void(const std::string&, const std::string&)> pdftohtml;
  std::function<void(const std::string&)> brevold;
  bool isIndexerWritingSegments = true;
  // When set, runs in place of the fake indexer's own work (after recording).
  std::function<void()> indexer;

  std::vector<std::vector<std::string>> pdftohtmlRuns, brevoldRuns;
  std::vector<IndexerRun> indexerRuns;

 private:
  bool OnLaunch(const LaunchRequest& request) {
    const std::vector<std::string>& a = request.arguments;
    if (a.empty()) return false;
    if (a[0] == installRoot + "Quillory/res/html converter/pdftohtml") {
      pdftohtmlRuns.push_back(a);
      if (pdftohtml && a.size() == 5) pdftohtml(a[3], a[4]);
    } else if (a[0] == installRoot + "brevold/brevold") {
      brevoldRuns.push_back(a);
      if (brevold && a.size() == 3) brevold(a[1]);
    } else if (a[0] == installRoot + "Quillory/res/j2/bin/java") {
      IndexerRun run;
      auto cls = std::find(a.begin(), a.end(), "IndexHTMLZarn");
      if (cls != a.end()) run.arguments.assign(cls + 1, a.end());
      run.workingFolder = request.workingFolder;
      run.temporaryFiles = TemporaryFiles();
      indexerRuns.push_back(run);
      CreateFolders(IndexFolder());  // as the engine does
      if (indexer) {
        indexer();
      } else if (isIndexerWritingSegments) {
        WriteWholeFile(IndexFolder() + "/segments", "");
      }
    } else {
      return false;
    }
    return true;
  }
};

// Records the Office conversions and leaves a small file at each target.
class RecordingConversions : public IOfficeConversions {
 public:
  explicit RecordingConversions(std::shared_ptr<std::vector<std::string>> log)
      : m_log(std::move(log)) {}
  void SaveDocumentAsText(CWordConverter& word, const std::string& source,
                          const std::string& target) override {
    m_log->push_back("word " + source + " > " + target + " @" +
                     std::to_string(word.ConversionsPerInstance()));
    WriteWholeFile(target, "text of " + source);
  }
  void SaveWorkbookAsText(const std::string& source, const std::string& target) override {
    m_log->push_back("excel " + source + " > " + target);
    WriteWholeFile(target, "sheets of " + source);
  }
  void SavePresentationAsRtf(const std::string& source, const std::string& target) override {
    m_log->push_back("ppt " + source + " > " + target);
    WriteWholeFile(target, "{\\rtf1 slides}");
  }

 private:
  std::shared_ptr<std::vector<std::string>> m_log;
};

}  // namespace quillory
