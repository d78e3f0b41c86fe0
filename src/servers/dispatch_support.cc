#include "servers/dispatch_support.h"

#include "platform/file_system.h"

namespace quillory {

HRESULT RaiseServerError(ExceptionInfo* exception, const std::string& source,
                         const std::string& description) {
  // A null exception pointer still yields kDispEException; only the details are dropped.
  if (exception != nullptr) {
    exception->code = static_cast<int32_t>(0x800A0000 | 1000);
    exception->source = source;
    exception->description = description;
  }
  return kDispEException;
}

HRESULT CheckArgumentCount(const DispatchParams& params, size_t min, size_t max) {
  size_t count = params.args.size();
  // Example with min 1 and max 9: zero arguments or ten arguments give kDispEBadParamCount.
  return count < min || count > max ? kDispEBadParamCount : S_OK_;
}

HRESULT CheckPropertyPut(const DispatchParams& params) {
  if (params.args.size() != 1 || params.namedArgs.size() != 1 ||
      params.namedArgs[0] != kDispidPropertyPut) {
    return kDispEBadParamCount;
  }
  return S_OK_;
}

const Variant& ArgumentAt(const DispatchParams& params, size_t index) {
  // Static, so the returned reference stays valid after the call returns.
  static const Variant kMissing = Variant::Missing();
  return index < params.args.size() ? params.args[index] : kMissing;
}

std::optional<int32_t> IntegerArgument(const Variant& value, HRESULT* status) {
  switch (value.type) {
    case VarType::kI2:
    case VarType::kI4:
    case VarType::kBool:
      return value.intValue;
    case VarType::kError:
      // A missing optional argument arrives as an error variant and gives nullopt with *status
      // untouched, while any other error value is a type mismatch.
      if (value.IsMissing()) return std::nullopt;
      [[fallthrough]];
    default:
      *status = kDispETypeMismatch;
      return std::nullopt;
  }
}

std::optional<std::string> StringArgument(const Variant& value, HRESULT* status) {
  if (value.type == VarType::kBstr) return value.text;
  if (!value.IsMissing()) *status = kDispETypeMismatch;
  return std::nullopt;
}

HRESULT SaveOutputFile(ExceptionInfo* exception, const std::string& source, const std::string& path,
                       std::string_view data) {
  if (WriteWholeFile(path, data)) return S_OK_;
  DeleteFile(path);
  return RaiseServerError(exception, source, "Cannot write the file " + path + ".");
}

}  // namespace quillory
