#pragma once
// Failures a caller must handle come back as values.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kvizor {

struct Failure {
  std::string path;    // UTF-8 path of the file concerned, may be empty
  std::string reason;  // UTF-8, e.g. strerror text
  // "PATH: REASON" (UTF-8), for logs and message boxes.
  std::string Describe() const { return path.empty() ? reason : path + ": " + reason; }
};

// Empty when the step succeeded.
using Status = std::optional<Failure>;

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
