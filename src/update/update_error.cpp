/*
 * Fills a message template from left to right. Each %s, %v or %w takes the next argument's text. A
 * verb with no argument left becomes "%!" plus the verb and "(MISSING)". Any other character is
 * copied as is.
 */
#include "update/update_error.h"

#include <memory>

Error errorf(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string text;
  std::shared_ptr<const Error> cause;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const bool verb = format[i] == '%' && i + 1 < format.size() &&
                      (format[i + 1] == 's' || format[i + 1] == 'v' || format[i + 1] == 'w');
    if (!verb) {
      text += format[i];
      continue;
    }
    const char kind = format[++i];
    if (next == args.end()) {
      text += "%!";
      text += kind;
      text += "(MISSING)";
      continue;
    }
    text += next->text();
    // If several %w carry errors, the last one becomes the cause; surplus arguments are ignored.
    if (kind == 'w' && next->error()) cause = std::make_shared<const Error>(*next->error());
    ++next;
  }
  return Error(std::move(text), std::move(cause));
}
