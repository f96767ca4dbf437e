/*
 * Zero-pads the local time's fields into the run stamp, with nanoseconds cut to microseconds.
 */
#include "update/stamp.h"

#include <cstdio>

std::string formatStamp(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d.%06ld", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.nanosecond / 1000);
  return text;
}
