/*
 * Implements the Index page object. The constructor reads the kind options from ql.ini, the
 * plain-text endings, the root-folder list and then the register, and forces a new index when no
 * "segments" file exists. The handlers copy the view's check boxes into the atomic members and
 * write single settings keys. OnAddFolder, OnClear and OnSave keep the list in the view, in memory
 * and in indexlist.txt. OnIndexDocuments prepares the index folder and starts at most one worker.
 * Every view call goes through WithView under m_viewMutex, and the list is guarded by
 * m_rootFoldersMutex.
 */
#include "indexing/property_sheet_index.h"

#include "env/folders.h"
#include "env/settings.h"
#include "indexing/text_types.h"
#include "platform/command_line.h"
#include "platform/file_system.h"

namespace quillory {

namespace {

// indexlist.txt is a short list of folders; a bigger file is not ours.
constexpr uint64_t kMaxRootFolderListBytes = 16u << 20;
// A final line without CR LF is taken only when longer than this.
constexpr size_t kMinUnterminatedRootFolderLength = 4;

// Text after the first zero byte is dropped. Each CR ends an entry, and the byte after it is
// skipped as the line feed. So "/a/b\r\n\r\n/c/d" gives "/a/b", "", "/c/d", keeping the empty
// line. A last line without CR is kept only when longer than 4 bytes: "/e/fg" is kept, "/e/f" is
// dropped.
std::vector<std::string> ParseRootFolderList(std::string_view text) {
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  std::vector<std::string> folders;
  std::string accumulator;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      folders.push_back(std::move(accumulator));
      accumulator.clear();
      ++i;  // the line feed
      continue;
    }
    accumulator.push_back(text[i]);
  }
  if (accumulator.size() > kMinUnterminatedRootFolderLength) folders.push_back(accumulator);
  return folders;
}

// Clamps instead of truncating. For example, 2^40 would keep only zero low bits as an int and turn
// an option off; clamped, it becomes INT32_MAX and stays on.
int ToOption(long long value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}

}  // namespace

// Settings text that is not a number reads as 0; in the tests "yes" is off and " 1 " is on.
CPropertySheetIndex::CPropertySheetIndex(Env& env, CAutomationRegistry& registry, IIndexView* view)
    : m_env(env), m_registry(registry), m_pView(view) {
  m_strInstallRoot = GetInstallRoot(env);
  m_strDataRoot = GetDataRoot(env, m_strInstallRoot);
  m_strDataFolder = m_strDataRoot + "Quillory/";

  const std::string settings = SettingsPath();
  m_bIndexPdf = ToOption(ReadSettingNumber(settings, settings::kIndexPdf));
  m_bIndexDoc = ToOption(ReadSettingNumber(settings, settings::kIndexDoc));
  m_bIndexPpt = ToOption(ReadSettingNumber(settings, settings::kIndexPpt));
  m_bIndexXls = ToOption(ReadSettingNumber(settings, settings::kIndexXls));
  m_bBuildNewIndex = ToOption(ReadSettingNumber(settings, settings::kBuildNewIndex));
  // The index is present only when its "segments" file exists. Without it, "Create New Index" is
  // forced on whatever the settings say.
  if (!IsIndexPresent()) m_bBuildNewIndex = 1;

  // The text types do not depend on the root folder list: read them even when
  // there is no list yet, or folders added in this session would index no
  // plain-text documents of the listed kinds until the next start.
  m_listTextTypes = LoadTextTypes(m_strInstallRoot + "Quillory/res/indexer/textfiletypes.txt");

  std::optional<std::string> list = ReadWholeFile(RootFolderListPath(), kMaxRootFolderListBytes);
  // With no readable list the register is not loaded either, so m_mapRegister stays empty.
  if (!list) return;
  m_listRootFolders = ParseRootFolderList(*list);
  LoadRegister();
}

// The stop request comes before the join. Joining first would wait for the whole pass rather than
// the document at hand.
CPropertySheetIndex::~CPropertySheetIndex() {
  m_bStopRequested = true;
  WaitForIndexThread();
}

void CPropertySheetIndex::SetOfficeConversions(std::unique_ptr<IOfficeConversions> conversions) {
  m_pConversions = std::move(conversions);
}

// Taking m_viewMutex makes SetView wait for a WithView call in flight on the worker, so a detached
// view is not called once SetView returns.
void CPropertySheetIndex::SetView(IIndexView* view) {
  std::lock_guard<std::mutex> lock(m_viewMutex);
  m_pView = view;
}

IndexCheckBoxes CPropertySheetIndex::Members() const {
  IndexCheckBoxes boxes;
  boxes.isBuildNewIndex = m_bBuildNewIndex != 0;
  boxes.isIndexPdf = m_bIndexPdf != 0;
  boxes.isIndexDoc = m_bIndexDoc != 0;
  boxes.isIndexPpt = m_bIndexPpt != 0;
  boxes.isIndexXls = m_bIndexXls != 0;
  return boxes;
}

// Headless (no view), nothing changes and the members keep the values read from the settings.
void CPropertySheetIndex::ReadControls() {
  WithView([this](IIndexView& view) {
    IndexCheckBoxes boxes = view.ReadCheckBoxes();
    m_bBuildNewIndex = boxes.isBuildNewIndex ? 1 : 0;
    m_bIndexPdf = boxes.isIndexPdf ? 1 : 0;
    m_bIndexDoc = boxes.isIndexDoc ? 1 : 0;
    m_bIndexPpt = boxes.isIndexPpt ? 1 : 0;
    m_bIndexXls = boxes.isIndexXls ? 1 : 0;
  });
}

void CPropertySheetIndex::ShowMembers() {
  IndexCheckBoxes boxes = Members();
  WithView([&boxes](IIndexView& view) { view.ShowCheckBoxes(boxes); });
}

// The snapshot is taken before WithView locks the view, so this method never holds both mutexes at
// once.
void CPropertySheetIndex::InitializeView() {
  std::vector<std::string> folders = RootFoldersSnapshot();
  WithView([&folders](IIndexView& view) {
    view.ClearFolderList();
    for (const std::string& folder : folders) view.AddFolderListEntry(folder);
  });
  ShowMembers();
}

// Returns a copy made under the lock, so callers can iterate without holding it.
std::vector<std::string> CPropertySheetIndex::RootFoldersSnapshot() {
  std::lock_guard<std::mutex> lock(m_rootFoldersMutex);
  return m_listRootFolders;
}

bool CPropertySheetIndex::IsIndexPresent() const {
  return FileExists(IndexFolderPath() + "/segments");
}

// Controls are read first so that ShowMembers shows the current boxes. A cancelled choice (empty)
// adds nothing, but OnSave still rewrites the list file. Duplicate folders are not checked.
void CPropertySheetIndex::OnAddFolder() {
  ReadControls();
  std::string folder;
  WithView([&folder](IIndexView& view) { folder = view.ChooseFolder(); });
  if (!folder.empty()) {
    WithView([&folder](IIndexView& view) { view.AddFolderListEntry(folder); });
    {
      std::lock_guard<std::mutex> lock(m_rootFoldersMutex);
      m_listRootFolders.push_back(folder);
    }
    ShowMembers();
  }
  OnSave();
}

// Only the view and memory are emptied; indexlist.txt keeps its lines until the next OnSave.
void CPropertySheetIndex::OnClear() {
  WithView([](IIndexView& view) { view.ClearFolderList(); });
  std::lock_guard<std::mutex> lock(m_rootFoldersMutex);
  m_listRootFolders.clear();
}

// With a view attached, its entries are the source; headless, the in-memory list is. Every written
// line ends in CR LF, so ParseRootFolderList reads each one back, short ones included.
void CPropertySheetIndex::OnSave() {
  std::vector<std::string> entries;
  bool hasView = false;
  WithView([&](IIndexView& view) {
    hasView = true;
    entries = view.FolderListEntries();
  });
  if (!hasView) entries = RootFoldersSnapshot();
  std::string text;
  for (const std::string& entry : entries) {
    // A line break inside a folder name would turn into two entries on the
    // next start, the second one a folder nobody chose.
    if (entry.find_first_of("\r\n") != std::string::npos) continue;
    text += entry;
    text += "\r\n";
  }
  WriteFileAtomically(RootFolderListPath(), text);
}

// A missing index forces build-new without asking. With an index and build-new ticked, a No
// returns before the lock file, the list or any option is touched. kBuildNewIndex itself is not
// written here.
void CPropertySheetIndex::OnIndexDocuments() {
  ReadControls();
  CreateFolders(IndexFolderPath());
  if (!IsIndexPresent()) {
    m_bBuildNewIndex = 1;
    ShowMembers();
  } else if (m_bBuildNewIndex) {
    if (m_env.ShowMessage(kRemoveIndexQuestion, MessageBoxKind::kYesNo) != MessageBoxAnswer::kYes)
      return;
  }
  DeleteFile(IndexFolderPath() + "/write.lock");
  OnSave();
  WriteOption(settings::kIndexPdf, m_bIndexPdf);
  WriteOption(settings::kIndexDoc, m_bIndexDoc);
  WriteOption(settings::kIndexPpt, m_bIndexPpt);
  WriteOption(settings::kIndexXls, m_bIndexXls);

  // One pass at a time: a click while a pass runs (the button is being
  // disabled) starts nothing.
  if (m_bIndexThreadRunning.exchange(true)) return;
  // Destroying a std::thread that is still joinable calls std::terminate, so the previous,
  // finished worker is joined before a new one starts.
  if (m_pIndexThread && m_pIndexThread->joinable()) m_pIndexThread->join();
  // Cleared here so that a new pass does not stop at once.
  m_bStopRequested = false;
  StartIndexThread();
}

// A second call finds the thread no longer joinable and returns at once.
void CPropertySheetIndex::WaitForIndexThread() {
  if (m_pIndexThread && m_pIndexThread->joinable()) m_pIndexThread->join();
}

void CPropertySheetIndex::WriteOption(const SettingKey& key, int value) {
  WriteSettingUnsigned(SettingsPath(), key, static_cast<unsigned>(value));
}

// Each option handler writes only its own key. The other members are updated in memory by
// ReadControls but not saved.
void CPropertySheetIndex::OnCreateNewIndex() {
  ReadControls();
  WriteOption(settings::kBuildNewIndex, m_bBuildNewIndex);
}

void CPropertySheetIndex::OnIncludePdf() {
  ReadControls();
  WriteOption(settings::kIndexPdf, m_bIndexPdf);
}

void CPropertySheetIndex::OnIncludeWord() {
  ReadControls();
  WriteOption(settings::kIndexDoc, m_bIndexDoc);
}

void CPropertySheetIndex::OnIncludePowerPoint() {
  ReadControls();
  WriteOption(settings::kIndexPpt, m_bIndexPpt);
}

void CPropertySheetIndex::OnIncludeExcel() {
  ReadControls();
  WriteOption(settings::kIndexXls, m_bIndexXls);
}

// A path with no status returns false and is not recorded in m_mapSeen, so it drops out of the
// saved register. Otherwise the path is always marked seen, and it needs conversion when it is
// unknown or its stamp is later than the stored one. Updating m_mapRegister makes a second call in
// the same pass return false. A file set back to an older time is not converted again.
bool CPropertySheetIndex::NeedsConversion(const std::string& path) {
  std::optional<FileStatus> status = GetFileStatus(path);
  if (!status) return false;
  std::string stamp = MakeTimeStamp(status->modifiedSeconds);
  m_mapSeen[path] = stamp;
  auto known = m_mapRegister.find(path);
  if (known != m_mapRegister.end() && !IsStampLater(stamp, known->second)) return false;
  m_mapRegister[path] = std::move(stamp);
  return true;
}

// m_mapSeen is emptied so that the pass starts with nothing seen. When the file cannot be read,
// both maps stay as they were and false is returned.
bool CPropertySheetIndex::LoadRegister() {
  std::optional<std::string> data = ReadWholeFile(RegisterPath());
  if (!data) return false;
  // A damaged file gives the pairs before the damage: the rest is only
  // converted once more.
  m_mapRegister = DecodeRegister(*data);
  m_mapSeen.clear();
  return true;
}

// Saves m_mapSeen, not m_mapRegister. A document not examined in this pass, because it was deleted
// or its kind was turned off, drops out and is converted again later.
bool CPropertySheetIndex::SaveRegister() {
  // Written beside and renamed over the old one: a crash never leaves a
  // half-written register.
  return WriteFileAtomically(RegisterPath(), EncodeRegister(m_mapSeen));
}

}  // namespace quillory
