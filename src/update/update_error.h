#pragma once
// The wizard's own messages: fixed texts whose placeholders are filled where
// the failure happens. %s takes a text, %v an error's text ("<nil>" for none),
// %w the cause's text while keeping the cause attached. Only %w wraps.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/error.h"

class FormatArg {
 public:
  FormatArg(std::string_view text) : text_(text) {}
  FormatArg(const char* text) : text_(text) {}
  FormatArg(const std::string& text) : text_(text) {}
  FormatArg(const Error& error) : text_(error.text()), error_(error) {}
  FormatArg(const Status& status)
      : text_(status ? status->text() : "<nil>"), error_(status) {}

  const std::string& text() const { return text_; }
  const Status& error() const { return error_; }

 private:
  std::string text_;
  Status error_;
};

Error errorf(std::string_view format, std::initializer_list<FormatArg> args = {});
