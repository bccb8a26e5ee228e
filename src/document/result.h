#pragma once
// Failures a caller must handle come back as values, in one shape for the whole program: a Failure
// (the file concerned, the reason in words and, where the system gave one, its errno), held by a Status
// for a step that gives nothing back or by a Result<T> for one that does. What a user command ended as
// (done, cancelled, refused) is not a failure of this kind and has its own type.

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kvizor {

struct Failure {
  std::string path;    // UTF-8 path of the file concerned, may be empty
  std::string reason;  // UTF-8, e.g. strerror text
  int code = 0;        // the errno value behind the reason; 0 when the failure has none
  // "PATH: REASON" (UTF-8), for logs and message boxes.
  std::string Describe() const { return path.empty() ? reason : path + ": " + reason; }
};

// The failure of a system call that set errno (read at the call, before anything can change it).
inline Failure ErrnoFailure(const std::string& path, int code = errno) {
  return Failure{path, std::strerror(code), code};
}

// A step that gives nothing back: it succeeded, or it failed with a Failure. Tested like an optional
// failure, so that `if (Status s = Step()) return s;` goes on only after a success; ok() says the same
// the other way round.
class Status {
 public:
  Status() = default;  // success
  Status(std::nullopt_t) {}
  Status(kvizor::Failure failure) : failure_(std::move(failure)) {}
  Status(std::optional<kvizor::Failure> failure) : failure_(std::move(failure)) {}
  // A failure known by its words only.
  static Status Failure(std::string reason, int code = 0) {
    return Status(kvizor::Failure{std::string(), reason.empty() ? std::string("failed") : std::move(reason), code});
  }

  bool ok() const { return !failure_; }
  explicit operator bool() const { return failure_.has_value(); }  // true when the step failed
  const kvizor::Failure& error() const { return *failure_; }
  const kvizor::Failure& operator*() const { return *failure_; }
  const kvizor::Failure* operator->() const { return &*failure_; }

 private:
  std::optional<kvizor::Failure> failure_;
};

template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Failure f) : v_(std::move(f)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const Failure& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Failure> v_;
};

}  // namespace kvizor
