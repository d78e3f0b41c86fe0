/*
 * Turns each driver call into one Invoke on the attached object, and every outcome into either a
 * returned value or a thrown CDispatchError. Property reads send no arguments, while property
 * writes send the value as the only argument, named by kDispidPropertyPut. The registry creates
 * objects by ProgID from factories kept under a mutex.
 */
#include "platform/automation.h"

namespace quillory {

namespace {

Variant Call(const std::shared_ptr<IDispatchObject>& object, int32_t dispid, int32_t locale,
             InvokeKind kind, DispatchParams& params) {
  // A detached driver fails like a plain failing status, with empty exception information.
  if (!object) throw CDispatchError{false, kEFail, {}};
  Variant result;
  ExceptionInfo exception;
  HRESULT status = object->Invoke(dispid, locale, kind, params, &result, &exception);
  // The server-error status is tested before Failed because it is itself a failing status, and
  // only this branch keeps the exception details.
  if (status == kDispEException) throw CDispatchError{true, status, exception};
  if (Failed(status)) throw CDispatchError{false, status, {}};
  return result;
}

}  // namespace

Variant CDispatchDriver::InvokeMethod(int32_t dispid, std::vector<Variant> args, int32_t locale) {
  DispatchParams params;
  params.args = std::move(args);
  return Call(m_object, dispid, locale, InvokeKind::kMethod, params);
}

Variant CDispatchDriver::GetProperty(int32_t dispid, int32_t locale) {
  DispatchParams params;
  return Call(m_object, dispid, locale, InvokeKind::kPropertyGet, params);
}

void CDispatchDriver::SetProperty(int32_t dispid, Variant value, int32_t locale) {
  DispatchParams params;
  params.args.push_back(std::move(value));
  params.namedArgs.push_back(kDispidPropertyPut);
  Call(m_object, dispid, locale, InvokeKind::kPropertyPut, params);
}

void CAutomationRegistry::Register(std::string progId, Factory factory) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_factories[std::move(progId)] = std::move(factory);
}

void CAutomationRegistry::Unregister(const std::string& progId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_factories.erase(progId);
}

CreateOutcome CAutomationRegistry::Create(const std::string& progId) const {
  Factory factory;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_factories.find(progId);
    if (it == m_factories.end()) return CreateOutcome{};
    // The factory is copied out so that it runs after the lock is released; a factory that itself
    // calls Register or Create would otherwise deadlock on the non-recursive mutex.
    factory = it->second;
  }
  return factory();
}

}  // namespace quillory
