#pragma once
// A small late-bound automation layer, the stand-in for COM's IDispatch:
// a variant type, an object interface invoked by dispatch identifier, the two
// ways a call fails, and creation by ProgID from a registry of servers.
//
// Objects are shared by std::shared_ptr; dropping the last reference is the
// "release". An object is used by one thread at a time (the indexing pass).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK_ = 0;
inline constexpr HRESULT kDispEMemberNotFound = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT kDispEParamNotFound = static_cast<HRESULT>(0x80020004);
inline constexpr HRESULT kDispETypeMismatch = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT kDispEUnknownName = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT kDispEException = static_cast<HRESULT>(0x80020009);
inline constexpr HRESULT kDispEBadParamCount = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT kRegdbEClassNotReg = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT kEFail = static_cast<HRESULT>(0x80004005);
inline constexpr int32_t kDispidPropertyPut = -3;
inline bool Failed(HRESULT hr) { return hr < 0; }

class IDispatchObject;

enum class VarType { kEmpty, kI2, kI4, kBool, kBstr, kError, kDispatch };

struct Variant {
  VarType type = VarType::kEmpty;
  int32_t intValue = 0;   // kI2, kI4, kError (the status code), kBool (0 or 1)
  std::string text;       // kBstr (bytes, UTF-8 on Linux)
  std::shared_ptr<IDispatchObject> object;  // kDispatch
  bool byRef = false;     // passed as VT_BYREF|VT_VARIANT

  static Variant I2(int16_t v) { Variant r; r.type = VarType::kI2; r.intValue = v; return r; }
  static Variant I4(int32_t v) { Variant r; r.type = VarType::kI4; r.intValue = v; return r; }
  static Variant Bool(bool v) { Variant r; r.type = VarType::kBool; r.intValue = v ? 1 : 0; return r; }
  static Variant Bstr(std::string v) { Variant r; r.type = VarType::kBstr; r.text = std::move(v); return r; }
  static Variant Error(HRESULT code) { Variant r; r.type = VarType::kError; r.intValue = code; return r; }
  // An omitted optional argument: VT_ERROR holding DISP_E_PARAMNOTFOUND.
  static Variant Missing() { return Error(kDispEParamNotFound); }
  static Variant Dispatch(std::shared_ptr<IDispatchObject> o) {
    Variant r; r.type = VarType::kDispatch; r.object = std::move(o); return r;
  }
  Variant ByRef() const { Variant r = *this; r.byRef = true; return r; }
  bool IsMissing() const { return type == VarType::kError && intValue == kDispEParamNotFound; }
};

enum class InvokeKind { kMethod, kPropertyGet, kPropertyPut };

// What a server says about an error it raises (EXCEPINFO).
struct ExceptionInfo {
  int32_t code = 0;
  std::string source;
  std::string description;
};

// The arguments of one call, in the order the caller lists them (COM's
// DISPPARAMS holds them last first; this layer keeps call order).
// A property put carries its value as the one argument and kDispidPropertyPut
// in namedArgs.
struct DispatchParams {
  std::vector<Variant> args;
  std::vector<int32_t> namedArgs;
};

// IDispatch. Invoke returns S_OK_, kDispEException with *exception filled (a
// server error), or any other failing status.
class IDispatchObject {
 public:
  virtual ~IDispatchObject() = default;
  virtual HRESULT GetIdsOfNames(std::string_view name, int32_t locale, int32_t* dispid) = 0;
  virtual HRESULT Invoke(int32_t dispid, int32_t locale, InvokeKind kind, DispatchParams& params,
                         Variant* result, ExceptionInfo* exception) = 0;
};

// A failed call, thrown by CDispatchDriver: either the server raised an error
// (isServerError, with its exception information) or the call returned any
// other failing status.
struct CDispatchError {
  bool isServerError = false;
  HRESULT status = kEFail;
  ExceptionInfo exception;
};

// Calls an object the way the converters do (COleDispatchDriver): builds the
// parameters, invokes, and turns any failure into a thrown CDispatchError.
class CDispatchDriver {
 public:
  CDispatchDriver() = default;
  explicit CDispatchDriver(std::shared_ptr<IDispatchObject> object) : m_object(std::move(object)) {}

  bool IsAttached() const { return m_object != nullptr; }
  const std::shared_ptr<IDispatchObject>& Object() const { return m_object; }
  void Attach(std::shared_ptr<IDispatchObject> object) { m_object = std::move(object); }
  void Release() { m_object.reset(); }

  // Method call with the given arguments (call order). Returns the result.
  Variant InvokeMethod(int32_t dispid, std::vector<Variant> args, int32_t locale = 0);
  Variant GetProperty(int32_t dispid, int32_t locale = 0);
  void SetProperty(int32_t dispid, Variant value, int32_t locale = 0);

 private:
  std::shared_ptr<IDispatchObject> m_object;
};

// Outcome of creating a server.
struct CreateOutcome {
  HRESULT status = kRegdbEClassNotReg;      // S_OK_ when created
  bool isServerError = false;               // creation raised a server error
  ExceptionInfo exception;
  std::shared_ptr<IDispatchObject> object;  // set when created
};

// ProgID -> server factory. The product registers the stand-in servers; tests
// register fakes. Thread-safe.
class CAutomationRegistry {
 public:
  using Factory = std::function<CreateOutcome()>;
  void Register(std::string progId, Factory factory);
  void Unregister(const std::string& progId);
  // A new local instance; status kRegdbEClassNotReg when nothing is registered.
  CreateOutcome Create(const std::string& progId) const;

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, Factory> m_factories;
};

}  // namespace quillory
