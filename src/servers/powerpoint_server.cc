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

// Shared by every object made from one CreatePowerPointApplication call; isQuit is set by Quit.
struct PowerPointInstance {
  Env& env;
  std::shared_ptr<const StandInServerOptions> options;
  bool isQuit = false;
};

class CPresentation : public CServerObject<PowerPointInstance> {
 public:
  CPresentation(std::shared_ptr<PowerPointInstance> instance, std::vector<SlideText> slides)
      : CServerObject(std::move(instance)), m_slides(std::move(slides)) {}

  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant*,
                     ExceptionInfo* exception) override {
    // Any other dispid or a non-method call is reported as member not found, and that check comes
    // before the closed check.
    if (kind != InvokeKind::kMethod || (dispid != 2036 && dispid != 2039)) {
      return kDispEMemberNotFound;
    }
    // Once closed, both SaveAs and a second Close raise a server error.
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
    // A target that did not convert to a string, such as an omitted first argument, is reported as
    // a bad parameter count.
    if (!target) return kDispEBadParamCount;
    // The format must be given and equal 6; an omitted format also raises this error.
    if (!format || *format != kSaveAsRtf) {
      return RaiseServerError(exception, kSource,
                              "This server saves presentations only as RTF (format 6).");
    }
    // Writes the slides held since Open, so the source file is not read again.
    return SaveOutputFile(exception, kSource, *target, WriteRtfDocument(m_slides));
  }

 private:
  std::vector<SlideText> m_slides;
  bool m_bClosed = false;
};

class CPresentations : public CServerObject<PowerPointInstance> {
 public:
  explicit CPresentations(std::shared_ptr<PowerPointInstance> instance)
      : CServerObject(std::move(instance)) {}

  // Open(FileName, ReadOnly, Untitled, WithWindow)
  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant* result,
                     ExceptionInfo* exception) override {
    if (dispid != 2004 || kind != InvokeKind::kMethod) return kDispEMemberNotFound;
    HRESULT status = CheckArgumentCount(params, 1, 4);
    if (status != S_OK_) return status;
    std::optional<std::string> path = StringArgument(ArgumentAt(params, 0), &status);
    // The three optional arguments are only checked for their type; their values change nothing.
    for (size_t i : {1, 2, 3}) IntegerArgument(ArgumentAt(params, i), &status);
    if (status != S_OK_) return status;
    if (!path) return kDispEBadParamCount;
    // All slides are loaded here, at Open time, and are kept by the presentation object.
    auto slides = LoadPresentationSlides(m_instance->env, *m_instance->options, *path);
    if (!slides.ok()) {
      return RaiseServerError(
          exception, kSource,
          "PowerPoint cannot open " + *path + ": " + slides.status().message() + ".");
    }
    // The caller may pass no result slot; the file is loaded and checked all the same.
    if (result != nullptr) {
      *result = Variant::Dispatch(std::make_shared<CPresentation>(m_instance, std::move(*slides)));
    }
    return S_OK_;
  }
};

class CPowerPointApplication : public CServerObject<PowerPointInstance> {
 public:
  explicit CPowerPointApplication(std::shared_ptr<PowerPointInstance> instance)
      : CServerObject(std::move(instance)) {}

  HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params, Variant* result,
                     ExceptionInfo*) override {
    HRESULT status = S_OK_;
    // Each get makes a new collection object that shares the same instance.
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
};

}  // namespace

std::shared_ptr<IDispatchObject> CreatePowerPointApplication(
    Env& env, std::shared_ptr<const StandInServerOptions> options) {
  // Each call makes a new instance, so separate applications never share quit state.
  auto instance = std::make_shared<PowerPointInstance>(PowerPointInstance{env, std::move(options)});
  return std::make_shared<CPowerPointApplication>(std::move(instance));
}

}  // namespace quillory
