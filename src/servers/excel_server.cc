#include <string>
#include <vector>

#include "platform/file_system.h"
#include "servers/dispatch_support.h"
#include "servers/document_loader.h"
#include "servers/office_servers.h"

namespace quillory {

namespace {

constexpr char kSource[] = "Excel.Application";
constexpr char kVersion[] = "16.0";

// State of one application, shared by every object it hands out; Open reads options from it.
struct ExcelInstance {
  Env& env;
  std::shared_ptr<const StandInServerOptions> options;
  bool isQuit = false;
  bool isVisible = false;
};

// The sheets of one open workbook, shared by its Worksheets and Worksheet objects.
struct OpenWorkbook {
  std::vector<SheetText> sheets;
  // Set by Workbook.Close and tested by Workbook.Worksheets and Worksheet.SaveAs.
  bool isClosed = false;
};

// Tab-separated text formats: xlTextWindows (20), xlTextMSDOS (21),
// xlCurrentPlatformText (-4158).
bool IsTabTextFormat(int32_t format) { return format == 20 || format == 21 || format == -4158; }

class CWorksheet : public CServerObject<ExcelInstance> {
 public:
  CWorksheet(std::shared_ptr<ExcelInstance> instance, std::shared_ptr<OpenWorkbook> workbook,
             size_t index)
      : CServerObject(std::move(instance)), m_workbook(std::move(workbook)), m_nIndex(index) {}

  // SaveAs(Filename, FileFormat, Password, WriteResPassword,
  // ReadOnlyRecommended, CreateBackup, AddToMru, TextCodepage,
  // TextVisualLayout[, Local]): 284 is the Excel 97 member, 1925 the current one.
  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant*,
                     ExceptionInfo* exception) override {
    if ((dispid != 284 && dispid != 1925) || kind != InvokeKind::kMethod) {
      return kDispEMemberNotFound;
    }
    // The Excel 97 member takes at most 9 arguments and the current one 10.
    HRESULT status = CheckArgumentCount(params, 1, dispid == 284 ? 9 : 10);
    if (status != S_OK_) return status;
    std::optional<std::string> target = StringArgument(ArgumentAt(params, 0), &status);
    std::optional<int32_t> format = IntegerArgument(ArgumentAt(params, 1), &status);
    // All arguments are type-checked before anything else, and each check can only add a mismatch
    // to status. For member 284, index 9 is always missing because the count is at most 9, so its
    // check passes.
    for (size_t i : {2, 3}) StringArgument(ArgumentAt(params, i), &status);
    for (size_t i : {4, 5, 6, 7, 8, 9}) IntegerArgument(ArgumentAt(params, i), &status);
    if (status != S_OK_) return status;
    // A missing Filename passes the type check but leaves nothing to write to, so it is reported
    // as a parameter-count error.
    if (!target) return kDispEBadParamCount;
    if (m_workbook->isClosed)
      return RaiseServerError(exception, kSource, "The workbook is closed.");
    // A missing FileFormat is refused like a wrong one: SaveAs("out.txt") raises this error, while
    // SaveAs("out.txt", 20) writes the sheet.
    if (!format || !IsTabTextFormat(*format)) {
      return RaiseServerError(exception, kSource,
                              "This server saves worksheets only as tab-separated text "
                              "(formats 20, 21 and -4158).");
    }
    // m_nIndex passed Item's bounds check, and sheets is filled once by Open and not changed by
    // these classes afterwards, so the index stays valid.
    return SaveOutputFile(exception, kSource, *target,
                          FormatSheetAsTabText(m_workbook->sheets[m_nIndex]));
  }

 private:
  std::shared_ptr<OpenWorkbook> m_workbook;
  size_t m_nIndex;
};

// Excel's Worksheets collection: worksheets only, chart sheets are not in it.
class CWorksheets : public CServerObject<ExcelInstance> {
 public:
  CWorksheets(std::shared_ptr<ExcelInstance> instance, std::shared_ptr<OpenWorkbook> workbook)
      : CServerObject(std::move(instance)), m_workbook(std::move(workbook)) {}

  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant* result,
                     ExceptionInfo*) override {
    HRESULT status = S_OK_;
    if (dispid == 118) {  // Count
      if (kind != InvokeKind::kPropertyGet) return kDispEMemberNotFound;
      status = CheckArgumentCount(params, 0, 0);
      if (status != S_OK_) return status;
      if (result != nullptr) *result = Variant::I4(static_cast<int32_t>(m_workbook->sheets.size()));
      return S_OK_;
    }
    if (dispid != 170) return kDispEMemberNotFound;  // Item
    // Item answers both a property get and a method call, but not a put.
    if (kind == InvokeKind::kPropertyPut) return kDispEMemberNotFound;
    status = CheckArgumentCount(params, 1, 1);
    if (status != S_OK_) return status;
    const Variant& key = params.args[0];
    size_t index = SIZE_MAX;
    // A string key must match a sheet name exactly. The loop does not stop at a match, so with
    // duplicate names the last one is chosen.
    if (key.type == VarType::kBstr) {
      for (size_t i = 0; i < m_workbook->sheets.size(); ++i) {
        if (m_workbook->sheets[i].name == key.text) index = i;
      }
    } else {
      std::optional<int32_t> number = IntegerArgument(key, &status);
      // A missing key gives nullopt with no status set, and other types set a mismatch; both are
      // reported here as a type mismatch.
      if (status != S_OK_ || !number) return kDispETypeMismatch;
      // Numbers are 1-based: with three sheets, Item(1) is index 0 and Item(3) index 2, while
      // Item(0) or Item(4) leave SIZE_MAX and give kDispEBadIndex.
      if (*number >= 1 && static_cast<size_t>(*number) <= m_workbook->sheets.size()) {
        index = static_cast<size_t>(*number) - 1;
      }
    }
    if (index == SIZE_MAX) return kDispEBadIndex;
    // Each call makes a new worksheet object sharing the instance and the open workbook.
    if (result != nullptr) {
      *result = Variant::Dispatch(std::make_shared<CWorksheet>(m_instance, m_workbook, index));
    }
    return S_OK_;
  }

 private:
  std::shared_ptr<OpenWorkbook> m_workbook;
};

class CWorkbook : public CServerObject<ExcelInstance> {
 public:
  CWorkbook(std::shared_ptr<ExcelInstance> instance, std::shared_ptr<OpenWorkbook> workbook)
      : CServerObject(std::move(instance)), m_workbook(std::move(workbook)) {}

  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant* result,
                     ExceptionInfo* exception) override {
    HRESULT status = S_OK_;
    if (dispid == 494) {  // Worksheets
      if (kind != InvokeKind::kPropertyGet) return kDispEMemberNotFound;
      status = CheckArgumentCount(params, 0, 0);
      if (status != S_OK_) return status;
      // A closed workbook raises a server error instead of handing out a collection.
      if (m_workbook->isClosed) {
        return RaiseServerError(exception, kSource, "The workbook is closed.");
      }
      if (result != nullptr) {
        *result = Variant::Dispatch(std::make_shared<CWorksheets>(m_instance, m_workbook));
      }
      return S_OK_;
    }
    if (dispid == 277 && kind == InvokeKind::kMethod) {  // Close(SaveChanges, Filename, Route)
      status = CheckArgumentCount(params, 0, 3);
      if (status != S_OK_) return status;
      // Filename may be a string; the other two are numbers or booleans.
      for (size_t i = 0; i < params.args.size(); ++i) {
        // Only the Filename slot (index 1) may hold a string. Every other argument, and a
        // non-string Filename, must be a number, a boolean or missing.
        if (i == 1 && params.args[i].type == VarType::kBstr) continue;
        IntegerArgument(params.args[i], &status);
      }
      if (status != S_OK_) return status;
      // Closing saves nothing and frees nothing; it only marks the shared sheets closed, and a
      // second Close succeeds again.
      m_workbook->isClosed = true;
      return S_OK_;
    }
    return kDispEMemberNotFound;
  }

 private:
  std::shared_ptr<OpenWorkbook> m_workbook;
};

class CWorkbooks : public CServerObject<ExcelInstance> {
 public:
  explicit CWorkbooks(std::shared_ptr<ExcelInstance> instance)
      : CServerObject(std::move(instance)) {}

  // Open(Filename, UpdateLinks, ReadOnly, Format, Password, WriteResPassword,
  // IgnoreReadOnlyRecommended, Origin, Delimiter, Editable, Notify,
  // Converter, AddToMru[, Local, CorruptLoad]): 682 is the Excel 97 member
  // with 13 parameters, 1923 the current one with 15.
  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant* result,
                     ExceptionInfo* exception) override {
    if ((dispid != 682 && dispid != 1923) || kind != InvokeKind::kMethod) {
      return kDispEMemberNotFound;
    }
    // ArgumentAt gives missing for indexes past the count, so the type checks below hold for both
    // members.
    HRESULT status = CheckArgumentCount(params, 1, dispid == 682 ? 13 : 15);
    if (status != S_OK_) return status;
    std::optional<std::string> path = StringArgument(ArgumentAt(params, 0), &status);
    for (size_t i : {4, 5}) StringArgument(ArgumentAt(params, i), &status);
    // Delimiter (8) and Converter (11) are not type-checked, so any type passes for them.
    for (size_t i : {1, 2, 3, 6, 7, 9, 10, 12, 13, 14}) {
      IntegerArgument(ArgumentAt(params, i), &status);
    }
    if (status != S_OK_) return status;
    if (!path) return kDispEBadParamCount;
    // Only the path is passed on. On failure, the loader's description becomes "Excel cannot open
    // PATH: DESCRIPTION."
    auto sheets = LoadWorkbookSheets(m_instance->env, *m_instance->options, *path);
    if (!sheets.ok()) {
      return RaiseServerError(
          exception, kSource,
          "Excel cannot open " + *path + ": " + sheets.status().message() + ".");
    }
    // Each Open makes a new OpenWorkbook, so opening one path twice gives two independent
    // workbooks.
    auto workbook = std::make_shared<OpenWorkbook>();
    workbook->sheets = std::move(*sheets);
    if (result != nullptr) {
      *result = Variant::Dispatch(std::make_shared<CWorkbook>(m_instance, std::move(workbook)));
    }
    return S_OK_;
  }
};

class CExcelApplication : public CServerObject<ExcelInstance> {
 public:
  explicit CExcelApplication(std::shared_ptr<ExcelInstance> instance)
      : CServerObject(std::move(instance)) {}

  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant* result,
                     ExceptionInfo*) override {
    HRESULT status = S_OK_;
    switch (dispid) {
      case 558: {  // Visible
        // Visible can only be set, through a property put with the named DISPID_PROPERTYPUT
        // argument.
        if (kind != InvokeKind::kPropertyPut) return kDispEMemberNotFound;
        status = CheckPropertyPut(params);
        if (status != S_OK_) return status;
        std::optional<int32_t> value = IntegerArgument(params.args[0], &status);
        if (status != S_OK_) return status;
        // An omitted value is a type mismatch; any non-zero number makes the application visible.
        if (!value) return kDispETypeMismatch;
        m_instance->isVisible = *value != 0;
        return S_OK_;
      }
      case 392:  // Version
      case 572:  // Workbooks
        if (kind != InvokeKind::kPropertyGet) return kDispEMemberNotFound;
        status = CheckArgumentCount(params, 0, 0);
        if (status != S_OK_) return status;
        // Workbooks returns a new collection object on each get, tied to this instance.
        if (result != nullptr) {
          *result = dispid == 392 ? Variant::Bstr(kVersion)
                                  : Variant::Dispatch(std::make_shared<CWorkbooks>(m_instance));
        }
        return S_OK_;
      case 302:  // Quit
        if (kind != InvokeKind::kMethod) return kDispEMemberNotFound;
        status = CheckArgumentCount(params, 0, 0);
        if (status != S_OK_) return status;
        // From here on, the base Invoke answers every object of this instance, the application
        // included, with kRpcEDisconnected; a second Quit is refused the same way.
        m_instance->isQuit = true;
        return S_OK_;
      default:
        return kDispEMemberNotFound;
    }
  }
};

}  // namespace

std::shared_ptr<IDispatchObject> CreateExcelApplication(
    Env& env, std::shared_ptr<const StandInServerOptions> options) {
  // Each call starts a separate instance with its own quit and visible state; only the options
  // object is shared.
  auto instance = std::make_shared<ExcelInstance>(ExcelInstance{env, std::move(options)});
  return std::make_shared<CExcelApplication>(std::move(instance));
}

}  // namespace quillory
