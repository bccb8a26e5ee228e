#pragma once
// The fuzz targets read results through these, so that they hold whichever shape a reader's result has
// (a variant of value and error, or a result type with ok() and value()).

#include <variant>

namespace kvizor::fuzzing {

// The value of a result, or null when it holds a failure.
template <class T, class R>
const T* ValueOf(const R& result) {
  if constexpr (requires { std::get_if<T>(&result); }) {
    return std::get_if<T>(&result);
  } else {
    return result ? &result.value() : nullptr;
  }
}

// A step failed: an optional failure that is set, or a result that is not ok.
template <class S>
bool Failed(const S& status) {
  if constexpr (requires { status.ok(); }) {
    return !status.ok();
  } else {
    return static_cast<bool>(status);
  }
}

}  // namespace kvizor::fuzzing
