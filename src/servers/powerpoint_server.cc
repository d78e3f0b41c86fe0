#include <string>
#include <vector>

#include "platform/file_system.h"
#include "servers/dispatch_support.h"
#include "servers/document_loader.h"
#include "servers/office_servers.h"
#include "servers/rtf_writer.h"

namespace quillory {

namespace {

constexpr char kSource[] = "Powerpoint.Application";
constexpr int32_t kSaveAsRtf = 6;  // ppSaveAsRTF

struct PowerPointInstance {
  Env& env;
  std::shared_ptr<const StandInServerOptions> options;
  bool isQuit = false;
};

class CPresentation : public IDispatchObject {
 public:
  CPresentation(std::shared_ptr<PowerPointInstance> instance, std::vector<SlideText> slides)
      : m_instance(std::move(instance)), m_slides(std::move(slides)) {}

  HRESULT GetIdsOfNames(std::string_view, int32_t, int32_t*) override { return kDispEUnknownName; }

  HRESULT Invoke(int32_t dispid, int32_t, InvokeKind kind, DispatchParams& params, Variant*,
                 ExceptionInfo* exception) override {
    if (m_instance->isQuit) return kRpcEDisconnected;
    if (kind != InvokeKind::kMethod || (dispid != 2036 && dispid != 2039)) {
      return kDispEMemberNotFound;
    }
    if (m_bClosed) return RaiseServerError(exception, kSource, "The presentation is closed.");
    HRESULT status = S_OK_;
    if (dispid == 2039) {  // Close
      status = CheckArgumentCount(params, 0, 0);
      if (status != S_OK_) return status;
      m_bClosed = true;
      return S_OK_;
    }
    // SaveAs(FileName, FileFormat, EmbedTrueTypeFonts)
    status = CheckArgumentCount(params, 1, 3);
    if (status != S_OK_) return status;
    std::optional<std::string> target = StringArgument(ArgumentAt(params, 0), &status);
    std::optional<int32_t> format = IntegerArgument(ArgumentAt(params, 1), &status);
    IntegerArgument(ArgumentAt(params, 2), &status);
    if (status != S_OK_) return status;
    if (!target) return kDispEBadParamCount;
    if (!format || *format != kSaveAsRtf) {
      return RaiseServerError(exception, kSource,
                              "This server saves presentations only as RTF (format 6).");
    }
    return SaveOutputFile(exception, kSource, *target, WriteRtfDocument(m_slides));
  }

 private:
  std::shared_ptr<PowerPointInstance> m_instance;
  std::vector<SlideText> m_slides;
  bool m_bClosed = false;
};

class CPresentations : public IDispatchObject {
 public:
  explicit CPresentations(std::shared_ptr<PowerPointInstance> instance)
      : m_instance(std::move(instance)) {}

  HRESULT GetIdsOfNames(std::string_view, int32_t, int32_t*) override { return kDispEUnknownName; }

  // Open(FileName, ReadOnly, Untitled, WithWindow)
  HRESULT Invoke(int32_t dispid, int32_t, InvokeKind kind, DispatchParams& params, Variant* result,
                 ExceptionInfo* exception) override {
    if (m_instance->isQuit) return kRpcEDisconnected;
    if (dispid != 2004 || kind != InvokeKind::kMethod) return kDispEMemberNotFound;
    HRESULT status = CheckArgumentCount(params, 1, 4);
    if (status != S_OK_) return status;
    std::optional<std::string> path = StringArgument(ArgumentAt(params, 0), &status);
    for (size_t i : {1, 2, 3}) IntegerArgument(ArgumentAt(params, i), &status);
    if (status != S_OK_) return status;
    if (!path) return kDispEBadParamCount;
    auto slides = LoadPresentationSlides(m_instance->env, *m_instance->options, *path);
    if (!slides.ok()) {
      return RaiseServerError(
          exception, kSource,
          "PowerPoint cannot open " + *path + ": " + slides.status().message() + ".");
    }
    if (result != nullptr) {
      *result = Variant::Dispatch(std::make_shared<CPresentation>(m_instance, std::move(*slides)));
    }
    return S_OK_;
  }

 private:
  std::shared_ptr<PowerPointInstance> m_instance;
};

class CPowerPointApplication : public IDispatchObject {
 public:
  explicit CPowerPointApplication(std::shared_ptr<PowerPointInstance> instance)
      : m_instance(std::move(instance)) {}

  HRESULT GetIdsOfNames(std::string_view, int32_t, int32_t*) override { return kDispEUnknownName; }

  HRESULT Invoke(int32_t dispid, int32_t, InvokeKind kind, DispatchParams& params, Variant* result,
                 ExceptionInfo*) override {
    if (m_instance->isQuit) return kRpcEDisconnected;
    HRESULT status = S_OK_;
    if (dispid == 2001 && kind == InvokeKind::kPropertyGet) {  // Presentations
      status = CheckArgumentCount(params, 0, 0);
      if (status != S_OK_) return status;
      if (result != nullptr) {
        *result = Variant::Dispatch(std::make_shared<CPresentations>(m_instance));
      }
      return S_OK_;
    }
    if (dispid == 2021 && kind == InvokeKind::kMethod) {  // Quit
      status = CheckArgumentCount(params, 0, 0);
      if (status != S_OK_) return status;
      m_instance->isQuit = true;
      return S_OK_;
    }
    return kDispEMemberNotFound;
  }

 private:
  std::shared_ptr<PowerPointInstance> m_instance;
};

}  // namespace

std::shared_ptr<IDispatchObject> CreatePowerPointApplication(
    Env& env, std::shared_ptr<const StandInServerOptions> options) {
  auto instance = std::make_shared<PowerPointInstance>(PowerPointInstance{env, std::move(options)});
  return std::make_shared<CPowerPointApplication>(std::move(instance));
}

}  // namespace quillory
