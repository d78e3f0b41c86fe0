// The indexing pass of CPropertySheetIndex: the walk, the conversions into
// the temporary folder, the indexer run per folder, the worker thread.

#include <sys/resource.h>

#include "convert/excel_converter.h"
#include "convert/powerpoint_converter.h"
#include "convert/word_converter.h"
#include "env/engine_programs.h"
#include "env/folders.h"
#include "env/program_runner.h"
#include "env/settings.h"
#include "indexing/folder_walk.h"
#include "indexing/pdf_extraction.h"
#include "indexing/property_sheet_index.h"
#include "platform/command_line.h"
#include "platform/file_system.h"

namespace quillory {

namespace {

constexpr int kExcelOtherGeneration = 2;
constexpr int kLowestNiceValue = 19;
constexpr int kProgressBarMaximum = 0xFFFF;

class OfficeConversions : public IOfficeConversions {
 public:
  OfficeConversions(Env& env, CAutomationRegistry& registry) : m_env(env), m_registry(registry) {}

  void SaveDocumentAsText(CWordConverter& word, const std::string& source,
                          const std::string& target) override {
    word.SaveDocumentAsText(source, target);
  }

  void SaveWorkbookAsText(const std::string& source, const std::string& target) override {
    CLegacyExcelConverter legacy(m_env, m_registry);
    if (legacy.SaveWorkbookAsText(source, target) == kExcelOtherGeneration) {
      CExcelConverter current(m_env, m_registry);
      current.SaveWorkbookAsText(source, target);
    }
  }

  void SavePresentationAsRtf(const std::string& source, const std::string& target) override {
    CPowerPointConverter converter(m_env, m_registry);
    converter.SavePresentationAsRtf(source, target);
  }

 private:
  Env& m_env;
  CAutomationRegistry& m_registry;
};

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

struct CPropertySheetIndex::FolderFlags {
  bool isWordConverted = false;
  bool isExcelConverted = false;
  bool isPdfConverted = false;
  bool isPowerPointConverted = false;
  bool hasPlainText = false;

  bool IsAnyConverted() const {
    return isWordConverted || isExcelConverted || isPdfConverted || isPowerPointConverted;
  }
};

std::string BuildIndexerCommandLine(const std::string& installRoot, const std::string& dataFolder,
                                    const std::string& folder, bool create) {
  // Every folder is quoted; the design's unquoted bare-drive form ("E:\")
  // has no meaning here and a quoted path is always one argument.
  std::string line = BuildEngineCommandHead(installRoot, "-classpath", kIndexerClass);
  if (create) line += "-create ";
  line += "-index ";
  line += QuoteArgument(dataFolder + "res/index");
  line += " ";
  line += QuoteArgument(folder);
  line += " ";
  line += QuoteArgument(dataFolder + "res/indexer/temp");
  return line;
}

void CPropertySheetIndex::RunIndexingPass() {
  if (m_bBuildNewIndex) {
    m_mapRegister.clear();
  } else {
    LoadRegister();
  }
  m_mapSeen.clear();
  RunPassOverRoots(RootFoldersSnapshot(), m_bBuildNewIndex != 0);
}

void CPropertySheetIndex::RunPassOverRoots(const std::vector<std::string>& roots, bool create) {
  if (!m_pConversions) m_pConversions = std::make_unique<OfficeConversions>(m_env, m_registry);
  CWordConverter converter(m_env, m_registry);
  converter.SetConversionsPerInstance(
      static_cast<int32_t>(ReadSettingNumber(GetInstalledFamilySettingsPath(m_strInstallRoot),
                                             settings::kQuilloryConversionsPerInstance)));

  // Files left by a pass that was cut short would otherwise be indexed as
  // documents of the first folder that converts something.
  DeleteFolderFiles(TemporaryFolderPath() + "/*.*", false);

  m_bIndexWrittenThisPass = false;
  m_bIndexLostThisPass = false;
  bool isFirst = true;
  for (const std::string& root : roots) {
    if (m_bStopRequested) break;
    const bool isCreate = isFirst && create;
    isFirst = false;
    // Only absolute folders: an empty or relative entry (a hand-edited list)
    // would index whatever the current folder happens to be, and a name
    // beginning with '-' could pass for an option of the programs.
    if (root.empty() || root[0] != '/') {
      if (isCreate) DeleteFolderFiles(IndexFolderPath() + "/*.*", false);
      continue;
    }
    if (m_bShowProgress) {
      int count = 0;
      CountFolders(root, count);
      WithView([count](IIndexView& view) {
        view.SetProgressRange(0, std::min(count, kProgressBarMaximum));
        view.SetProgressStep(1);
        view.SetProgressPosition(0);
      });
    }
    IndexFolder(root, isCreate, converter);
  }
  converter.QuitWord();
  // Documents converted into an index that is gone are not in any index now.
  if (m_bIndexLostThisPass) m_mapSeen.clear();
  // The indexer commits without syncing; the index is made durable here,
  // once per pass, before the register says its documents are in it.
  if (m_bIndexWrittenThisPass) SyncFileSystemOf(IndexFolderPath());
  SaveRegister();
}

void CPropertySheetIndex::IndexFolder(const std::string& folder, bool create,
                                      CWordConverter& converter) {
  if (m_bStopRequested) return;
  if (m_bShowProgress) {
    WithView([&folder](IIndexView& view) {
      view.SetStatusText("Indexing " + folder);
      view.StepProgress();
    });
  }
  CreateFolder(m_strDataRoot + "Quillory");
  CreateFolder(m_strDataFolder + "res");
  CreateFolder(m_strDataFolder + "res/indexer");

  const std::string commandLine =
      BuildIndexerCommandLine(m_strInstallRoot, m_strDataFolder, folder, create);
  if (create) {
    if (m_bIndexWrittenThisPass) m_bIndexLostThisPass = true;
    DeleteFolderFiles(IndexFolderPath() + "/*.*", false);
  }

  std::optional<FolderListing> listing = ListFolderForWalk(folder);
  if (!listing) return;

  FolderFlags flags;
  for (const std::string& path : listing->files) {
    if (m_bStopRequested) break;
    ConvertDocument(path, converter, flags);
  }
  if (flags.IsAnyConverted() || flags.hasPlainText) {
    const bool wasIndexPresent = IsIndexPresent();
    RunAndWait(m_env, commandLine, m_strInstallRoot + "Quillory/res/indexer", kIndexerTimeoutMs);
    // The indexer removes the marker of an index it finds damaged.
    if (IsIndexPresent()) {
      m_bIndexWrittenThisPass = true;
    } else if (wasIndexPresent) {
      m_bIndexLostThisPass = true;
    }
  }
  if (flags.IsAnyConverted()) DeleteFolderFiles(TemporaryFolderPath() + "/*.*", false);

  listing = ListFolderForWalk(folder);
  if (!listing) return;
  for (const std::string& subfolder : listing->subfolders) {
    if (m_bStopRequested) return;
    IndexFolder(subfolder, !IsIndexPresent(), converter);
  }
}

void CPropertySheetIndex::ConvertDocument(const std::string& path, CWordConverter& converter,
                                          FolderFlags& flags) {
  // The options are read for every document: a box ticked during a pass
  // applies to the documents examined after it.
  DocumentOptions options;
  options.indexDoc = m_bIndexDoc != 0;
  options.indexXls = m_bIndexXls != 0;
  options.indexPdf = m_bIndexPdf != 0;
  options.indexPpt = m_bIndexPpt != 0;
  // Lower-cased for the endings only; the real path reaches every file
  // operation, the converters and the register.
  const DocumentKinds kinds = ClassifyDocument(ToLower(path), options, m_listTextTypes);
  // Named after the document's own file name, so report.doc and report.pdf
  // of one folder get different temporary files.
  const std::string temporaryFolder = TemporaryFolderPath();
  const std::string target = temporaryFolder + "/" + FileNameOf(path) + ".html";

  if (kinds.word && NeedsConversion(path)) {
    WriteTextExtraction(path);
    CreateFolder(temporaryFolder);
    m_pConversions->SaveDocumentAsText(converter, path, target);
    flags.isWordConverted = true;
  }
  if (kinds.excel && NeedsConversion(path)) {
    WriteTextExtraction(path);
    CreateFolder(temporaryFolder);
    m_pConversions->SaveWorkbookAsText(path, target);
    flags.isExcelConverted = true;
  }
  if (kinds.pdf && NeedsConversion(path)) {
    WriteTextExtraction(path);
    CreateFolder(temporaryFolder);
    ExtractPdfText(m_env, m_strInstallRoot, path, target, false, false);
    if (!FileExists(target)) m_pConversions->SaveDocumentAsText(converter, path, target);
    flags.isPdfConverted = true;
  }
  if (kinds.powerPoint && NeedsConversion(path)) {
    WriteTextExtraction(path);
    CreateFolder(temporaryFolder);
    const std::string rtf = temporaryFolder + "/" + FileNameOf(path) + ".rtf";
    m_pConversions->SavePresentationAsRtf(path, rtf);
    m_pConversions->SaveDocumentAsText(converter, rtf, rtf + ".html");
    flags.isPowerPointConverted = true;
  }
  if (kinds.plainText) flags.hasPlainText = true;
}

void CPropertySheetIndex::WriteTextExtraction(const std::string& path) {
  // The value is one line of ql.ini: a line break in a file name would write
  // keys of its own into the settings file.
  std::string value = path;
  for (char& c : value)
    if (c == '\r' || c == '\n') c = '?';
  WriteSetting(SettingsPath(), settings::kTextExtraction, value);
}

unsigned CPropertySheetIndex::IndexThreadProc(CPropertySheetIndex* page) {
  page->m_env.InitializeComponentRuntime();
  page->WithView([](IIndexView& view) { view.SetIndexButtonEnabled(false); });
  page->RunIndexingPass();
  page->WithView([](IIndexView& view) { view.SetIndexButtonEnabled(true); });
  if (page->m_bShowProgress) {
    page->WithView([](IIndexView& view) {
      view.SetProgressPosition(0);
      view.SetStatusText(std::string(kIndexingCompleteText));
    });
  }
  return 0;
}

void CPropertySheetIndex::StartIndexThread() {
  m_pIndexThread = std::make_unique<std::thread>([this] {
    // The lowest priority, for this thread only (Linux keeps a nice value per
    // thread); the converters and the indexer it starts inherit it, so a pass
    // never competes with the user's own work.
    setpriority(PRIO_PROCESS, 0, kLowestNiceValue);
    IndexThreadProc(this);
    m_bIndexThreadRunning = false;
  });
}

}  // namespace quillory
