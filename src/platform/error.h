#pragma once
// Failures travel as values: an Error carries the text the user sees and,
// when it wraps another error, that cause.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

class Error {
 public:
  explicit Error(std::string text, std::shared_ptr<const Error> cause = nullptr)
      : text_(std::move(text)), cause_(std::move(cause)) {}

  const std::string& text() const { return text_; }
  // The wrapped error, or null when this error wraps nothing.
  const Error* cause() const { return cause_.get(); }

 private:
  std::string text_;
  std::shared_ptr<const Error> cause_;
};

// Either nothing (success) or an error: `if (Status err = step()) return err;`
using Status = std::optional<Error>;

template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(state_); }
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> state_;
};
