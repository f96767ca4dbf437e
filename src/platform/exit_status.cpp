/*
 * Formats into a 32-byte buffer, which holds either form's longest text with room to spare.
 */
#include "platform/exit_status.h"

#include <cstdio>

std::string exitStatusText(uint32_t code) {
  char text[32];
  if (code >= 0x10000) {
    std::snprintf(text, sizeof text, "exit status 0x%x", static_cast<unsigned>(code));
  } else {
    std::snprintf(text, sizeof text, "exit status %u", static_cast<unsigned>(code));
  }
  return text;
}
