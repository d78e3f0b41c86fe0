/*
 * Implements the Word automation server as a small tree of objects over one shared WordInstance.
 * The application hands out WordBasic and Documents objects. Documents.Open loads a file's text
 * through the document loader into a document object, and that document's SaveAs writes the text
 * out as plain text. Quit sets a shared flag that WordBasic name lookups report as a
 * disconnection. Each object checks argument counts and types before acting, so a malformed call
 * fails with a dispatch error before any file is read or written.
 */
#include <string>

#include "platform/command_line.h"
#include "platform/file_system.h"
#include "servers/dispatch_support.h"
#include "servers/document_loader.h"
#include "servers/office_servers.h"
#include "servers/text_encoding.h"

namespace quillory {

namespace {

constexpr char kSource[] = "Word.Application";
constexpr int32_t kDisableAutoMacrosId = 0x6001;
constexpr int32_t kFormatText = 2;  // wdFormatText

// What the objects of one Word instance share.
struct WordInstance {
  Env& env;
  std::shared_ptr<const StandInServerOptions> options;
  bool isQuit = false;
  bool isVisible = false;
  int32_t displayAlerts = -1;
};

class CWordBasic : public CServerObject<WordInstance> {
 public:
  explicit CWordBasic(std::shared_ptr<WordInstance> instance)
      : CServerObject(std::move(instance)) {}

  // Name lookup ignores case and knows only DisableAutoMacros. After Quit, the lookup returns the
  // RPC disconnected status instead.
  HRESULT GetIdsOfNames(std::string_view name, int32_t, int32_t* dispid) override {
    if (m_instance->isQuit) return kRpcEDisconnected;
    if (ToLower(name) != "disableautomacros") return kDispEUnknownName;
    *dispid = kDisableAutoMacrosId;
    return S_OK_;
  }

  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant*,
                     ExceptionInfo*) override {
    if (dispid != kDisableAutoMacrosId || kind != InvokeKind::kMethod) return kDispEMemberNotFound;
    // This server never runs macros; the call only has to be accepted.
    return CheckArgumentCount(params, 0, 1);
  }
};

class CWordDocument : public CServerObject<WordInstance> {
 public:
  CWordDocument(std::shared_ptr<WordInstance> instance, std::string path, std::string text)
      : CServerObject(std::move(instance)),
        m_strPath(std::move(path)),
        m_strText(std::move(text)) {}

  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant* result,
                     ExceptionInfo* exception) override {
    // Only the methods 102 (SaveAs) and 1105 (Close) are recognised. Any other id or kind fails as
    // an unknown member before the closed check runs.
    if (kind != InvokeKind::kMethod || (dispid != 102 && dispid != 1105)) {
      return kDispEMemberNotFound;
    }
    if (m_bClosed) return RaiseServerError(exception, kSource, "The document has been closed.");
    if (dispid == 1105) return Close(params);
    return SaveAs(params, result, exception);
  }

 private:
  // Close(SaveChanges, OriginalFormat, RouteDocument): nothing is ever saved.
  HRESULT Close(const DispatchParams& params) {
    // Accepts up to three arguments and requires each one to be an integer; the values themselves
    // are ignored.
    HRESULT status = CheckArgumentCount(params, 0, 3);
    for (size_t i = 0; i < params.args.size() && status == S_OK_; ++i) {
      IntegerArgument(params.args[i], &status);
    }
    if (status != S_OK_) return status;
    // From here on, every SaveAs or Close on this object raises a server error.
    m_bClosed = true;
    return S_OK_;
  }

  // SaveAs(FileName, FileFormat, LockComments, Password, AddToRecentFiles,
  // WritePassword, ReadOnlyRecommended, EmbedTrueTypeFonts,
  // SaveNativePictureFormat, SaveFormsData, SaveAsAOCELetter, ...).
  HRESULT SaveAs(const DispatchParams& params, Variant*, ExceptionInfo* exception) {
    HRESULT status = CheckArgumentCount(params, 1, 16);
    if (status != S_OK_) return status;
    // The optional arguments are type-checked through one shared status, so any mismatch fails the
    // whole call. Only FileName and FileFormat are used.
    std::optional<std::string> target = StringArgument(ArgumentAt(params, 0), &status);
    std::optional<int32_t> format = IntegerArgument(ArgumentAt(params, 1), &status);
    for (size_t i : {3, 5}) StringArgument(ArgumentAt(params, i), &status);  // passwords
    for (size_t i : {2, 4, 6, 7, 8, 9, 10}) IntegerArgument(ArgumentAt(params, i), &status);
    if (status != S_OK_) return status;
    if (!target) return kDispEBadParamCount;
    // A missing FileFormat is refused as well, so callers must pass 2 explicitly.
    if (!format || *format != kFormatText) {
      return RaiseServerError(exception, kSource,
                              "This server saves documents only as plain text (format 2).");
    }
    std::string text = ToCrLf(m_strText);
    // A non-empty text always ends with CR LF, so "a\nb" is saved as "a\r\nb\r\n". An empty text
    // stays empty.
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    return SaveOutputFile(exception, kSource, *target, text);
  }

  std::string m_strPath;
  std::string m_strText;
  bool m_bClosed = false;
};

class CWordDocuments : public CServerObject<WordInstance> {
 public:
  explicit CWordDocuments(std::shared_ptr<WordInstance> instance)
      : CServerObject(std::move(instance)) {}

  // Open(FileName, ConfirmConversions, ReadOnly, AddToRecentFiles,
  // PasswordDocument, PasswordTemplate, Revert, WritePasswordDocument,
  // WritePasswordTemplate, Format, Encoding, Visible, ...).
  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant* result,
                     ExceptionInfo* exception) override {
    // Documents answers only Open (DISPID 15) as a method. Password positions are checked as
    // strings and the other known positions as integers.
    if (dispid != 15 || kind != InvokeKind::kMethod) return kDispEMemberNotFound;
    HRESULT status = CheckArgumentCount(params, 1, 16);
    if (status != S_OK_) return status;
    std::optional<std::string> path = StringArgument(ArgumentAt(params, 0), &status);
    for (size_t i : {4, 5, 7, 8}) StringArgument(ArgumentAt(params, i), &status);
    for (size_t i : {1, 2, 3, 6, 9, 10, 11}) IntegerArgument(ArgumentAt(params, i), &status);
    if (status != S_OK_) return status;
    if (!path) return kDispEBadParamCount;
    // The whole text is read at open time under the instance's options (helper programs, size
    // caps). A failure becomes a server error that names the path and gives the loader's reason.
    auto text = LoadWordDocumentText(m_instance->env, *m_instance->options, *path);
    if (!text.ok()) {
      return RaiseServerError(exception, kSource,
                              "Word cannot open " + *path + ": " + text.status().message() + ".");
    }
    if (result != nullptr) {
      *result =
          Variant::Dispatch(std::make_shared<CWordDocument>(m_instance, *path, std::move(*text)));
    }
    return S_OK_;
  }
};

class CWordApplication : public CServerObject<WordInstance> {
 public:
  explicit CWordApplication(std::shared_ptr<WordInstance> instance)
      : CServerObject(std::move(instance)) {}

  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant* result,
                     ExceptionInfo*) override {
    HRESULT status = S_OK_;
    switch (dispid) {
      // Visible and DisplayAlerts are write-only here, and a get counts as an unknown member.
      // Visible turns any non-zero integer into true, while DisplayAlerts keeps the integer as
      // given.
      case 23:  // Visible
      case 94:  // DisplayAlerts
        if (kind != InvokeKind::kPropertyPut) return kDispEMemberNotFound;
        status = CheckPropertyPut(params);
        if (status != S_OK_) return status;
        {
          std::optional<int32_t> value = IntegerArgument(params.args[0], &status);
          if (status != S_OK_) return status;
          if (!value) return kDispETypeMismatch;
          if (dispid == 23) {
            m_instance->isVisible = *value != 0;
          } else {
            m_instance->displayAlerts = *value;
          }
        }
        return S_OK_;
      case 1:  // WordBasic
      case 6:  // Documents
        // Each get builds a new WordBasic or Documents object on the same instance, so two gets
        // return distinct objects.
        if (kind != InvokeKind::kPropertyGet) return kDispEMemberNotFound;
        status = CheckArgumentCount(params, 0, 0);
        if (status != S_OK_) return status;
        if (result != nullptr) {
          *result = dispid == 1 ? Variant::Dispatch(std::make_shared<CWordBasic>(m_instance))
                                : Variant::Dispatch(std::make_shared<CWordDocuments>(m_instance));
        }
        return S_OK_;
      case 1105:  // Quit(SaveChanges, OriginalFormat, RouteDocument)
        if (kind != InvokeKind::kMethod) return kDispEMemberNotFound;
        status = CheckArgumentCount(params, 0, 3);
        for (size_t i = 0; i < params.args.size() && status == S_OK_; ++i) {
          IntegerArgument(params.args[i], &status);
        }
        if (status != S_OK_) return status;
        // Quit only sets the flag; no document is saved, whatever SaveChanges says.
        m_instance->isQuit = true;
        return S_OK_;
      default:
        return kDispEMemberNotFound;
    }
  }
};

}  // namespace

// Each call makes a fresh instance, so separate applications share no state.
std::shared_ptr<IDispatchObject> CreateWordApplication(
    Env& env, std::shared_ptr<const StandInServerOptions> options) {
  auto instance = std::make_shared<WordInstance>(WordInstance{env, std::move(options)});
  return std::make_shared<CWordApplication>(std::move(instance));
}

}  // namespace quillory
