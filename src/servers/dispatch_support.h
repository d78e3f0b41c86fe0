#pragma once
// What the stand-in servers share to implement IDispatchObject: argument
// checks in COM's terms and the raising of a server error.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation.h"

namespace quillory {

// An object whose application was quit: COM would report the server gone.
inline constexpr HRESULT kRpcEDisconnected = static_cast<HRESULT>(0x80010108);
inline constexpr HRESULT kDispEBadIndex = static_cast<HRESULT>(0x8002000B);

// An object of a stand-in server. It belongs to one application instance
// and, as COM reports a server that is gone, answers every call with
// kRpcEDisconnected once that instance has quit. It knows no names unless an
// object says otherwise.
template <typename Instance>
class CServerObject : public IDispatchObject {
 public:
  explicit CServerObject(std::shared_ptr<Instance> instance) : m_instance(std::move(instance)) {}

  HRESULT GetIdsOfNames(std::string_view, int32_t, int32_t*) override { return kDispEUnknownName; }

  HRESULT Invoke(int32_t dispid, int32_t, InvokeKind kind, DispatchParams& params, Variant* result,
                 ExceptionInfo* exception) final {
    if (m_instance->isQuit) return kRpcEDisconnected;
    return InvokeLive(dispid, kind, params, result, exception);
  }

 protected:
  // A call while the application runs.
  virtual HRESULT InvokeLive(int32_t dispid, InvokeKind kind, DispatchParams& params,
                             Variant* result, ExceptionInfo* exception) = 0;

  std::shared_ptr<Instance> m_instance;
};

// Fills the exception information and returns kDispEException.
HRESULT RaiseServerError(ExceptionInfo* exception, const std::string& source,
                         const std::string& description);

// S_OK_ when the call has between min and max positional arguments.
HRESULT CheckArgumentCount(const DispatchParams& params, size_t min, size_t max);

// A property put: exactly one value passed as the named DISPID_PROPERTYPUT.
HRESULT CheckPropertyPut(const DispatchParams& params);

// The argument at index, or a missing one when the call gave fewer.
const Variant& ArgumentAt(const DispatchParams& params, size_t index);

// A number argument (I2, I4 or BOOL); nullopt when missing. A value of
// another type sets *status to kDispETypeMismatch.
std::optional<int32_t> IntegerArgument(const Variant& value, HRESULT* status);
// A string argument; nullopt when missing. Another type sets kDispETypeMismatch.
std::optional<std::string> StringArgument(const Variant& value, HRESULT* status);

// Writes a file a server saves (a text, sheet or RTF file in the indexer's
// temporary folder). No fsync: these files are rebuilt when lost, and a sync
// per document would cost more than the conversion. A failed write removes
// what it wrote, so no half file is left to be indexed, and raises the
// server error "Cannot write the file PATH."; S_OK_ when written.
HRESULT SaveOutputFile(ExceptionInfo* exception, const std::string& source, const std::string& path,
                       std::string_view data);

}  // namespace quillory
