/*
 * Sorts the marker file's content by its opening bytes; a shorter content, such as half a line,
 * simply compares unequal and stays undecided.
 */
#include "launch/startup_marker.h"

MarkerState classifyMarker(std::string_view content) {
  if (content.substr(0, 12) == "READY\n0.27.0") return MarkerState::Ready;
  if (content.substr(0, 6) == "ERROR\n") return MarkerState::Failed;
  return MarkerState::Undecided;
}
