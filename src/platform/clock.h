#pragma once
// The machine's local time.

struct LocalTime {
  int year, month, day, hour, minute, second;
  long nanosecond;  // fraction of the second, 0 to 999,999,999
};

LocalTime localTimeNow();
