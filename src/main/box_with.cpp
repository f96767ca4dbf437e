/*
 * Converts text and caption with dialogText and hands both to the dialog; a text that dialogText
 * refuses reaches the dialog as null.
 */
#include "main/box.h"

#include "platform/utf.h"

int boxWith(const DialogFunction& dialog, std::string_view text, unsigned style) {
  const std::optional<std::u16string> wideText = dialogText(text);
  const std::optional<std::u16string> wideCaption = dialogText(kCaption);
  return dialog(wideText ? wideText->c_str() : nullptr, wideCaption->c_str(), style);
}
