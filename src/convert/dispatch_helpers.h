#pragma once
// Small pieces shared by the Office converters: reading a call's result as an
// object or a number, an indexed property get, and the creation of a server
// from its ProgID. A result of the wrong type counts as a failed call
// (CDispatchError with DISP_E_TYPEMISMATCH, not a server error).

#include <memory>
#include <string>
#include <vector>

#include "platform/automation.h"

namespace quillory {

// The object a call yielded; throws CDispatchError when the result is none.
std::shared_ptr<IDispatchObject> ObjectOf(const Variant& result);
// A 16- or 32-bit integer (or boolean) result; throws CDispatchError otherwise.
int32_t IntegerOf(const Variant& result);

// A property get with arguments (Worksheets.Item(i)); throws CDispatchError.
Variant GetIndexedProperty(const CDispatchDriver& object, int32_t dispid,
                           std::vector<Variant> args);

// How creating a server from its ProgID went.
enum class CreateResult {
  kCreated,
  kNotCreated,   // the server cannot be created (any failing status)
  kServerError,  // creating it raised a server error
};

// Creates a new instance of progId into driver (attached only when created).
CreateResult CreateServer(const CAutomationRegistry& registry, const std::string& progId,
                          CDispatchDriver& driver);

}  // namespace quillory
