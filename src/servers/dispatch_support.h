#pragma once
// What the stand-in servers share to implement IDispatchObject: argument
// checks in COM's terms and the raising of a server error.

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation.h"

namespace quillory {

// An object whose application was quit: COM would report the server gone.
inline constexpr HRESULT kRpcEDisconnected = static_cast<HRESULT>(0x80010108);
inline constexpr HRESULT kDispEBadIndex = static_cast<HRESULT>(0x8002000B);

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
