#pragma once
// CPropertySheetIndex: the Index page object. It keeps the root folders to
// index, the document-kind options, the plain-text endings and the register
// of converted documents, and it runs the indexing pass over them: for each
// folder, depth first, every new or changed document of a selected kind is
// converted into the temporary folder, then the indexer runs once for the
// folder, then the temporary files go.
//
// Built at start-up in every run mode; headless when view is null (the
// unattended pass, the command-line search, the Scheduler page's check), and
// the Qt page attaches its window with SetView when the tab is first shown.
// env, registry and view are borrowed; they must outlive the object (or the
// view be detached first).
//
// Threads: the handlers run on the user-interface thread; OnIndexDocuments
// starts the pass on a worker thread (IndexThreadProc), which reads the
// options while the page may change them (they are atomic) and works on a
// copy of the root folder list taken when the pass starts. The register maps
// belong to the pass while it runs. Destroying the object asks a running pass
// to stop after the document at hand and waits for it.
//
// Failures are not reported: a folder that cannot be listed, a converter that
// fails, a settings file that cannot be written are passed over; callers see
// the result in the index.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "env/settings.h"
#include "indexing/document_register.h"
#include "indexing/index_view.h"
#include "platform/automation.h"
#include "platform/env.h"

namespace quillory {

class CWordConverter;

inline constexpr int64_t kIndexerTimeoutMs = 1200000;
inline constexpr std::string_view kIndexingCompleteText = "Indexing is complete";
inline constexpr std::string_view kRemoveIndexQuestion =
    "Are you sure you want to remove the existing index and create a new index?";

// The Office conversions of one document, as the pass asks for them. The
// real one drives the converters of src/convert; tests put in a recorder.
class IOfficeConversions {
 public:
  virtual ~IOfficeConversions() = default;
  virtual void SaveDocumentAsText(CWordConverter& word, const std::string& source,
                                  const std::string& target) = 0;
  // The legacy Excel converter, then the newer one when the legacy one
  // answers that the installed Excel is the newer generation.
  virtual void SaveWorkbookAsText(const std::string& source, const std::string& target) = 0;
  virtual void SavePresentationAsRtf(const std::string& source, const std::string& target) = 0;
};

// The indexer's command line for one folder:
//   HEAD [-create ]-index "DATA/res/index" "FOLDER" "DATA/res/indexer/temp"
// where HEAD is the engine program, "-classpath", the class path and
// IndexHTMLZarn, and DATA the data folder (DataRoot + "Quillory/").
std::string BuildIndexerCommandLine(const std::string& installRoot, const std::string& dataFolder,
                                    const std::string& folder, bool create);

class CPropertySheetIndex {
 public:
  CPropertySheetIndex(Env& env, CAutomationRegistry& registry, IIndexView* view = nullptr);
  ~CPropertySheetIndex();
  CPropertySheetIndex(const CPropertySheetIndex&) = delete;
  CPropertySheetIndex& operator=(const CPropertySheetIndex&) = delete;

  // 1 after construction; 0 makes a pass touch no control.
  std::atomic<int> m_bShowProgress{1};
  // Plain-text name endings, in LoadTextTypes order.
  std::vector<std::string> m_listTextTypes;
  // Document path -> time stamp text when last examined (qlhash).
  RegisterMap m_mapRegister;
  // Documents examined in the current pass; saved as the new register.
  RegisterMap m_mapSeen;
  // Root folders, in the order shown and saved (indexlist.txt).
  std::vector<std::string> m_listRootFolders;
  // Check boxes 1011, 1014 to 1017 (ql.ini "Build New Index", "IndexPDF",
  // "IndexDoc", "IndexPPT", "IndexXLS").
  std::atomic<int> m_bBuildNewIndex{0};
  std::atomic<int> m_bIndexPdf{0};
  std::atomic<int> m_bIndexDoc{0};
  std::atomic<int> m_bIndexPpt{0};
  std::atomic<int> m_bIndexXls{0};

  // The window of the page; nullptr detaches it (waits for a progress call
  // in flight).
  void SetView(IIndexView* view);
  // Page initialisation: fills list box 1021 and shows the members.
  void InitializeView();

  // Handlers of the page's controls.
  void OnAddFolder();
  void OnClear();
  void OnSave();
  void OnIndexDocuments();
  void OnCreateNewIndex();
  void OnIncludePdf();
  void OnIncludeWord();
  void OnIncludePowerPoint();
  void OnIncludeExcel();

  // The whole pass over the root folders, on the calling thread.
  void RunIndexingPass();
  // The worker of an interactive pass: disables button 1006, runs the pass,
  // enables the button, shows "Indexing is complete". Returns 0.
  static unsigned IndexThreadProc(CPropertySheetIndex* page);
  // One folder, then its subfolders, depth first.
  void IndexFolder(const std::string& folder, bool create, CWordConverter& converter);
  // True while a pass started by OnIndexDocuments runs.
  bool IsIndexThreadRunning() const { return m_bIndexThreadRunning; }
  // Waits for the worker started by OnIndexDocuments, if any.
  void WaitForIndexThread();

  // The register (qlhash). NeedsConversion takes the document's real path,
  // records it as seen and says whether it is new or changed.
  bool NeedsConversion(const std::string& path);
  bool LoadRegister();
  bool SaveRegister();

  // Steps of a pass shared by RunIndexingPass and the unattended start:
  // a converter with the pass's recycle limit, the walk of the given roots
  // (the first with create), Word quit, the register saved.
  void RunPassOverRoots(const std::vector<std::string>& roots, bool create);

  const std::string& InstallRoot() const { return m_strInstallRoot; }
  // DataRoot + "Quillory/".
  const std::string& DataFolder() const { return m_strDataFolder; }
  std::string IndexFolderPath() const { return m_strDataFolder + "res/index"; }
  std::string TemporaryFolderPath() const { return m_strDataFolder + "res/indexer/temp"; }
  std::string SettingsPath() const { return m_strDataFolder + "res/ql.ini"; }
  std::string RootFolderListPath() const { return m_strDataFolder + "res/indexlist.txt"; }
  std::string RegisterPath() const { return m_strDataFolder + "res/index/qlhash"; }

  // Replaces the Office conversions (tests).
  void SetOfficeConversions(std::unique_ptr<IOfficeConversions> conversions);

 private:
  struct FolderFlags;

  IndexCheckBoxes Members() const;
  void ReadControls();
  void ShowMembers();
  std::vector<std::string> RootFoldersSnapshot();
  bool IsIndexPresent() const;
  void WriteTextExtraction(const std::string& path);
  void ConvertDocument(const std::string& path, CWordConverter& converter, FolderFlags& flags);
  void WriteOption(const SettingKey& key, int value);
  void StartIndexThread();
  // Calls the view when one is attached; SetView(nullptr) waits for it.
  template <typename Call>
  void WithView(Call call) {
    std::lock_guard<std::mutex> lock(m_viewMutex);
    if (m_pView) call(*m_pView);
  }

  Env& m_env;
  CAutomationRegistry& m_registry;
  std::string m_strInstallRoot;
  std::string m_strDataRoot;
  std::string m_strDataFolder;
  std::unique_ptr<IOfficeConversions> m_pConversions;

  std::mutex m_viewMutex;
  IIndexView* m_pView = nullptr;
  std::mutex m_rootFoldersMutex;  // m_listRootFolders against the pass's copy
  std::unique_ptr<std::thread> m_pIndexThread;
  std::atomic<bool> m_bIndexThreadRunning{false};
  std::atomic<bool> m_bStopRequested{false};
  // The index this pass wrote, and whether it was lost again during the pass
  // (found damaged, or deleted): the register is then forgotten at the end, so
  // that the next pass converts every document again into the new index.
  bool m_bIndexWrittenThisPass = false;
  bool m_bIndexLostThisPass = false;
};

}  // namespace quillory
