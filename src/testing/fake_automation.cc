/*
 * Scripted automation objects for tests. Each FakeDispatchObject logs every name lookup and invoke
 * into a call log shared with its server. It then answers from a script of queued responses or a
 * handler, kept per DISPID and kind. FakeAutomationServer registers creators in a
 * CAutomationRegistry and can script creation failures. Objects go out through shared_ptr deleters
 * that log each release, so tests can compare the Trace text with the expected calls and count
 * references still held.
 */
#include "testing/fake_automation.h"

#include <cstdio>

namespace quillory {

FakeResponse FakeResponse::Ok(Variant result) {
  FakeResponse response;
  response.result = std::move(result);
  return response;
}

FakeResponse FakeResponse::Yield(std::shared_ptr<FakeDispatchObject> object) {
  FakeResponse response;
  response.yields = std::move(object);
  return response;
}

// A scripted server error: Invoke copies this exception to the caller and returns kDispEException.
FakeResponse FakeResponse::ServerError(std::string description) {
  FakeResponse response;
  response.status = kDispEException;
  response.exception.code = kEFail;
  response.exception.source = "fake server";
  response.exception.description = std::move(description);
  return response;
}

FakeResponse FakeResponse::FailStatus(HRESULT status) {
  FakeResponse response;
  response.status = status;
  return response;
}

std::string DescribeVariant(const Variant& value) {
  // A by-reference value starts with "&", so "&I4 5" differs from "I4 5". A missing optional
  // argument prints as "missing" instead of its error code.
  std::string text = value.byRef ? "&" : "";
  switch (value.type) {
    case VarType::kEmpty:
      return text + "EMPTY";
    case VarType::kI2:
      return text + "I2 " + std::to_string(value.intValue);
    case VarType::kI4:
      return text + "I4 " + std::to_string(value.intValue);
    case VarType::kBool:
      return text + "BOOL " + std::to_string(value.intValue);
    case VarType::kBstr:
      return text + "BSTR \"" + value.text + "\"";
    case VarType::kError: {
      if (value.IsMissing()) return text + "missing";
      char code[32];
      std::snprintf(code, sizeof code, "ERROR 0x%08X", static_cast<unsigned>(value.intValue));
      return text + code;
    }
    case VarType::kDispatch:
      return text + "DISPATCH";
  }
  return text + "?";
}

std::string FakeCall::Describe() const {
  switch (event) {
    case Event::kCreate:
      return "create " + object;
    case Event::kRelease:
      return "release " + object;
    case Event::kGetIdsOfNames:
      // A non-zero locale is appended as "@<locale>"; a zero locale is left out.
      return object + " names " + name + (locale != 0 ? " @" + std::to_string(locale) : "");
    case Event::kInvoke:
      break;
  }
  // Invoke lines read like "app call 15 (BSTR "a.doc", missing) named 3". Any kind other than a
  // method or a get prints as put.
  std::string text = object;
  text += kind == InvokeKind::kMethod        ? " call "
          : kind == InvokeKind::kPropertyGet ? " get "
                                             : " put ";
  text += std::to_string(dispid) + " (";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    text += DescribeVariant(args[i]);
  }
  text += ")";
  if (!namedArgs.empty()) {
    text += " named";
    for (int32_t named : namedArgs) text += " " + std::to_string(named);
  }
  if (locale != 0) text += " @" + std::to_string(locale);
  return text;
}

FakeDispatchObject::FakeDispatchObject(std::string name, std::shared_ptr<FakeCallLog> log)
    : m_strName(std::move(name)), m_log(std::move(log)) {}

// Queues one more answer and drops any handler set for that DISPID and kind.
FakeDispatchObject& FakeDispatchObject::On(int32_t dispid, InvokeKind kind, FakeResponse response) {
  Script& script = m_scripts[{dispid, kind}];
  script.handler = nullptr;
  script.answers.push_back(std::move(response));
  return *this;
}

FakeDispatchObject& FakeDispatchObject::Always(int32_t dispid, InvokeKind kind,
                                               FakeResponse response) {
  Script& script = m_scripts[{dispid, kind}];
  script.handler = nullptr;
  // Replaces the queue with a single answer, which Invoke never pops, so it repeats on every call.
  script.answers.assign(1, std::move(response));
  return *this;
}

FakeDispatchObject& FakeDispatchObject::On(int32_t dispid, InvokeKind kind, Handler handler) {
  Script& script = m_scripts[{dispid, kind}];
  // A handler replaces the queued answers and is consulted on every call.
  script.answers.clear();
  script.handler = std::move(handler);
  return *this;
}

FakeDispatchObject& FakeDispatchObject::OnName(std::string name, int32_t dispid) {
  m_names[std::move(name)] = dispid;
  return *this;
}

HRESULT FakeDispatchObject::GetIdsOfNames(std::string_view name, int32_t locale, int32_t* dispid) {
  FakeCall call;
  call.event = FakeCall::Event::kGetIdsOfNames;
  call.object = m_strName;
  call.name = std::string(name);
  call.locale = locale;
  m_log->push_back(std::move(call));
  auto it = m_names.find(std::string(name));
  if (it == m_names.end()) return kDispEUnknownName;
  if (dispid != nullptr) *dispid = it->second;
  return S_OK_;
}

HRESULT FakeDispatchObject::Invoke(int32_t dispid, int32_t locale, InvokeKind kind,
                                   DispatchParams& params, Variant* result,
                                   ExceptionInfo* exception) {
  FakeCall call;
  call.event = FakeCall::Event::kInvoke;
  call.object = m_strName;
  call.dispid = dispid;
  call.locale = locale;
  call.kind = kind;
  // The arguments are copied into the log before the script runs, so a handler that changes params
  // leaves the logged call as it came in.
  call.args = params.args;
  call.namedArgs = params.namedArgs;
  m_log->push_back(std::move(call));

  // A call with no script for its DISPID and kind falls through with a default-constructed
  // response.
  FakeResponse response;
  auto it = m_scripts.find({dispid, kind});
  if (it != m_scripts.end()) {
    Script& script = it->second;
    if (script.handler) {
      response = script.handler(params);
    } else if (!script.answers.empty()) {
      response = script.answers.front();
      // The last queued answer is kept rather than popped. With On(d, k, a).On(d, k, b), the first
      // call answers a, and every later call answers b.
      if (script.answers.size() > 1) script.answers.pop_front();
    }
  }
  // The exception is copied out only for kDispEException. Other failing statuses return without
  // touching the exception or the result.
  if (response.status == kDispEException) {
    if (exception != nullptr) *exception = response.exception;
    return response.status;
  }
  if (Failed(response.status)) return response.status;
  if (result != nullptr) {
    *result = response.yields ? Variant::Dispatch(HandOut(response.yields)) : response.result;
  }
  return response.status;
}

std::shared_ptr<IDispatchObject> FakeDispatchObject::HandOut(
    const std::shared_ptr<FakeDispatchObject>& object) {
  ++object->m_nHandedOut;
  // The deleter keeps the object alive while this reference lives and logs
  // the release when its last copy goes.
  return std::shared_ptr<IDispatchObject>(object.get(), [object](IDispatchObject*) {
    ++object->m_nReleased;
    FakeCall call;
    call.event = FakeCall::Event::kRelease;
    call.object = object->m_strName;
    object->m_log->push_back(std::move(call));
  });
}

FakeAutomationServer::FakeAutomationServer() : m_log(std::make_shared<FakeCallLog>()) {}

std::shared_ptr<FakeDispatchObject> FakeAutomationServer::NewObject(std::string name) {
  auto object = std::make_shared<FakeDispatchObject>(std::move(name), m_log);
  m_objects.push_back(object);
  return object;
}

std::shared_ptr<FakeDispatchObject> FakeAutomationServer::Find(const std::string& name) const {
  // The search runs newest first, so when names are duplicated the latest object wins. It returns
  // nullptr when nothing matches.
  for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
    if ((*it)->Name() == name) return *it;
  }
  return nullptr;
}

void FakeAutomationServer::Register(CAutomationRegistry& registry, const std::string& progId,
                                    Builder build) {
  // The lambda captures this, so the server must outlive every creation made through the registry.
  registry.Register(progId, [this, progId, build = std::move(build)]() {
    ++m_nCreations;
    FakeCall call;
    call.event = FakeCall::Event::kCreate;
    call.object = progId;
    m_log->push_back(std::move(call));

    // A queued failure takes precedence over the standing one and is used up by one creation. With
    // neither set, creation succeeds and calls build.
    std::optional<CreateFailure> failure = m_everyCreateFailure;
    if (!m_queuedCreateFailures.empty()) {
      failure = m_queuedCreateFailures.front();
      m_queuedCreateFailures.pop_front();
    }
    CreateOutcome outcome;
    if (failure == CreateFailure::kStatus) {
      outcome.status = kRegdbEClassNotReg;
      return outcome;
    }
    if (failure == CreateFailure::kServerError) {
      outcome.status = kDispEException;
      outcome.isServerError = true;
      outcome.exception.description = "scripted creation error";
      return outcome;
    }
    // m_nInstances counts only successful creations, while m_nCreations counts every attempt.
    ++m_nInstances;
    outcome.status = S_OK_;
    outcome.object = FakeDispatchObject::HandOut(build(*this));
    return outcome;
  });
}

int FakeAutomationServer::Outstanding() const {
  int outstanding = 0;
  for (const auto& object : m_objects) outstanding += object->Outstanding();
  return outstanding;
}

std::vector<std::string> FakeAutomationServer::Trace() const {
  std::vector<std::string> lines;
  for (const FakeCall& call : *m_log) lines.push_back(call.Describe());
  return lines;
}

// Only invokes match; lookups, creations and releases under the same object name are left out.
std::vector<FakeCall> FakeAutomationServer::InvokesOf(const std::string& object,
                                                      int32_t dispid) const {
  std::vector<FakeCall> calls;
  for (const FakeCall& call : *m_log) {
    if (call.event == FakeCall::Event::kInvoke && call.object == object && call.dispid == dispid) {
      calls.push_back(call);
    }
  }
  return calls;
}

}  // namespace quillory
