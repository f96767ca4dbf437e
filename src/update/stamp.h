#pragma once
// The run's timestamp: 22 characters, e.g. 20270307-140509.123456.

#include <string>

#include "platform/clock.h"

// The fraction is cut after six digits, never rounded.
std::string formatStamp(const LocalTime& time);
