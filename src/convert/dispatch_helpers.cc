/*
 * Turns automation results into objects and integers, performs indexed property gets and creates
 * servers by ProgID. Every failure here surfaces as a CDispatchError. Only a DISP_E_EXCEPTION
 * status sets isServerError and carries the server's exception info; type mismatches and other
 * failing statuses do not.
 */
#include "convert/dispatch_helpers.h"

namespace quillory {

namespace {
// Not a server error, so converter handlers that catch only server errors let it pass through to
// the outer handler.
[[noreturn]] void ThrowTypeMismatch() { throw CDispatchError{false, kDispETypeMismatch, {}}; }
}  // namespace

std::shared_ptr<IDispatchObject> ObjectOf(const Variant& result) {
  // A dispatch-typed result holding a null object counts as a mismatch too.
  if (result.type != VarType::kDispatch || !result.object) ThrowTypeMismatch();
  return result.object;
}

int32_t IntegerOf(const Variant& result) {
  switch (result.type) {
    case VarType::kI2:
    case VarType::kI4:
    // A boolean is read through intValue like the integer types.
    case VarType::kBool:
      return result.intValue;
    default:
      ThrowTypeMismatch();
  }
}

Variant GetIndexedProperty(const CDispatchDriver& object, int32_t dispid,
                           std::vector<Variant> args) {
  // A driver with no object fails with E_FAIL before any call is made.
  if (!object.Object()) throw CDispatchError{false, kEFail, {}};
  DispatchParams params;
  params.args = std::move(args);
  Variant result;
  ExceptionInfo exception;
  HRESULT status =
      object.Object()->Invoke(dispid, 0, InvokeKind::kPropertyGet, params, &result, &exception);
  // Only this status carries exception info, so only it is marked as a server error.
  if (status == kDispEException) throw CDispatchError{true, status, exception};
  if (Failed(status)) throw CDispatchError{false, status, {}};
  return result;
}

CreateResult CreateServer(const CAutomationRegistry& registry, const std::string& progId,
                          CDispatchDriver& driver) {
  CreateOutcome outcome = registry.Create(progId);
  // A server error is checked before the status, so it wins even when the status also failed.
  if (outcome.isServerError) return CreateResult::kServerError;
  if (Failed(outcome.status) || !outcome.object) return CreateResult::kNotCreated;
  // The driver is left untouched unless the creation succeeded.
  driver.Attach(std::move(outcome.object));
  return CreateResult::kCreated;
}

}  // namespace quillory
