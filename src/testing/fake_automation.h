#pragma once
// A recording fake automation server for tests of the Office converters.
//
// FakeAutomationServer owns fake objects (FakeDispatchObject) and one call log
// shared by all of them, so the order of calls across objects can be checked.
// Every GetIdsOfNames and Invoke is recorded with its DISPID, locale, kind,
// the exact arguments as received (types, by-reference flags, omitted
// arguments) and the named arguments. Each object answers from a script: per
// (DISPID, kind) a list of answers taken in turn (the last one repeats), or a
// handler that sees the arguments (for example to write the file a save
// would leave). Unscripted calls succeed with an empty result.
//
// Releases are counted through shared_ptr lifetime: every reference the fake
// hands out (from a creation or as a call's result) is a fresh shared_ptr
// whose end records a "release" in the log, as COM's AddRef / Release pair.
//
// For one test thread; the registry's factory may be called from it only.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation.h"

namespace quillory {

class FakeDispatchObject;

// One scripted answer to a call.
struct FakeResponse {
  HRESULT status = S_OK_;
  ExceptionInfo exception;  // filled in when status is kDispEException
  Variant result;
  // When set, the result is a new reference to this object.
  std::shared_ptr<FakeDispatchObject> yields;

  static FakeResponse Ok(Variant result = {});
  static FakeResponse Yield(std::shared_ptr<FakeDispatchObject> object);
  // The server raises an error (DISP_E_EXCEPTION with exception information).
  static FakeResponse ServerError(std::string description = "scripted server error");
  // The call itself fails with another status.
  static FakeResponse FailStatus(HRESULT status = kEFail);
};

// One recorded event.
struct FakeCall {
  enum class Event { kCreate, kGetIdsOfNames, kInvoke, kRelease };
  Event event = Event::kInvoke;
  std::string object;  // the object's name; the ProgID for kCreate
  std::string name;    // kGetIdsOfNames: the name asked for
  int32_t dispid = 0;
  int32_t locale = 0;
  InvokeKind kind = InvokeKind::kMethod;
  std::vector<Variant> args;  // call order, exactly as received
  std::vector<int32_t> namedArgs;

  // One line, for example
  //   create Word.Application
  //   Application put 23 (BOOL 0) named -3
  //   Documents call 15 (&BSTR "/a.doc", &missing, &I2 1)
  //   WordBasic names DisableAutoMacros @1024
  //   release Documents
  std::string Describe() const;
};

// "I2 1", "I4 -4158", "BOOL 0", "BSTR \"x\"", "missing", "ERROR 0x80004005",
// "EMPTY", "DISPATCH"; a by-reference argument gets a leading '&'.
std::string DescribeVariant(const Variant& value);

using FakeCallLog = std::vector<FakeCall>;

class FakeDispatchObject : public IDispatchObject {
 public:
  using Handler = std::function<FakeResponse(const DispatchParams&)>;

  FakeDispatchObject(std::string name, std::shared_ptr<FakeCallLog> log);

  const std::string& Name() const { return m_strName; }

  // Appends an answer for (dispid, kind); answers are taken in turn and the
  // last one repeats.
  FakeDispatchObject& On(int32_t dispid, InvokeKind kind, FakeResponse response);
  // Answers every call of (dispid, kind) with this one answer, replacing any
  // scripted before.
  FakeDispatchObject& Always(int32_t dispid, InvokeKind kind, FakeResponse response);
  // Answers every call of (dispid, kind) with the handler's answer; replaces
  // any scripted answers.
  FakeDispatchObject& On(int32_t dispid, InvokeKind kind, Handler handler);
  // GetIdsOfNames answer for a name; unknown names give kDispEUnknownName.
  FakeDispatchObject& OnName(std::string name, int32_t dispid);

  // References handed out and not yet released.
  int Outstanding() const { return m_nHandedOut - m_nReleased; }
  int Released() const { return m_nReleased; }

  HRESULT GetIdsOfNames(std::string_view name, int32_t locale, int32_t* dispid) override;
  HRESULT Invoke(int32_t dispid, int32_t locale, InvokeKind kind, DispatchParams& params,
                 Variant* result, ExceptionInfo* exception) override;

  // A new counted reference to object (an AddRef).
  static std::shared_ptr<IDispatchObject> HandOut(
      const std::shared_ptr<FakeDispatchObject>& object);

 private:
  struct Script {
    std::deque<FakeResponse> answers;
    Handler handler;
  };

  std::string m_strName;
  std::shared_ptr<FakeCallLog> m_log;
  std::map<std::pair<int32_t, InvokeKind>, Script> m_scripts;
  std::map<std::string, int32_t> m_names;
  int m_nHandedOut = 0;
  int m_nReleased = 0;
};

enum class CreateFailure {
  kStatus,       // the server cannot be created (a failing status)
  kServerError,  // creating it raises a server error
};

class FakeAutomationServer {
 public:
  // Builds one new instance and returns its application object.
  using Builder = std::function<std::shared_ptr<FakeDispatchObject>(FakeAutomationServer&)>;

  FakeAutomationServer();

  // A new object of this server; the server keeps it alive for inspection.
  std::shared_ptr<FakeDispatchObject> NewObject(std::string name);
  // The object most recently made under this name (nullptr when none).
  std::shared_ptr<FakeDispatchObject> Find(const std::string& name) const;

  // Registers progId with the registry: every creation is logged and, unless
  // a failure is scripted, calls build for a new instance. The server must
  // outlive the registration.
  void Register(CAutomationRegistry& registry, const std::string& progId, Builder build);
  void FailNextCreate(CreateFailure failure) { m_queuedCreateFailures.push_back(failure); }
  void FailEveryCreate(CreateFailure failure) { m_everyCreateFailure = failure; }
  int Creations() const { return m_nCreations; }
  // Instances actually built (creations that did not fail).
  int Instances() const { return m_nInstances; }
  // References handed out by all objects and not yet released.
  int Outstanding() const;

  const FakeCallLog& Calls() const { return *m_log; }
  // Every event described (FakeCall::Describe), in order.
  std::vector<std::string> Trace() const;
  // Invokes of one DISPID on the named object, in order.
  std::vector<FakeCall> InvokesOf(const std::string& object, int32_t dispid) const;
  void ClearCalls() { m_log->clear(); }

 private:
  std::shared_ptr<FakeCallLog> m_log;
  std::vector<std::shared_ptr<FakeDispatchObject>> m_objects;
  std::deque<CreateFailure> m_queuedCreateFailures;
  std::optional<CreateFailure> m_everyCreateFailure;
  int m_nCreations = 0;
  int m_nInstances = 0;
};

}  // namespace quillory
