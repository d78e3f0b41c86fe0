#pragma once
// Status and Result<T>: how expected failures travel (a missing file, a held
// lock, a program that would not start). An exception means a bug.

#include <optional>
#include <string>
#include <utility>

namespace quillory {

class Status {
 public:
  Status() = default;  // success
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message), false); }

  bool ok() const { return m_bOk; }
  const std::string& message() const { return m_strMessage; }

 private:
  Status(std::string message, bool ok) : m_strMessage(std::move(message)), m_bOk(ok) {}
  std::string m_strMessage;
  bool m_bOk = true;
};

template <typename T>
class Result {
 public:
  Result(T value) : m_value(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Status status) : m_status(std::move(status)) {}  // NOLINT
  static Result Error(std::string message) { return Result(Status::Error(std::move(message))); }

  bool ok() const { return m_value.has_value(); }
  const Status& status() const { return m_status; }
  T& value() { return *m_value; }
  const T& value() const { return *m_value; }
  T& operator*() { return *m_value; }
  const T& operator*() const { return *m_value; }
  T* operator->() { return &*m_value; }
  const T* operator->() const { return &*m_value; }

 private:
  std::optional<T> m_value;
  Status m_status;
};

}  // namespace quillory
