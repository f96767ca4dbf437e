/*
 * Reads the precise system time, shifts it to local time and splits it into calendar fields plus
 * nanoseconds.
 */
#include "platform/clock.h"

#include <windows.h>

LocalTime localTimeNow() {
  FILETIME utc;
  GetSystemTimePreciseAsFileTime(&utc);
  FILETIME local;
  FileTimeToLocalFileTime(&utc, &local);
  SYSTEMTIME fields;
  FileTimeToSystemTime(&local, &fields);
  // Ticks are 100 ns each, so a remainder of 1234567 ticks within the second gives 123456700 ns.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
  return {fields.wYear,   fields.wMonth,  fields.wDay,
          fields.wHour,   fields.wMinute, fields.wSecond,
          static_cast<long>(ticks % 10000000ULL) * 100};
}
