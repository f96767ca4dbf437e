/*
 * Walks the entries from last to first, so the first entry met for a lowered name is its latest
 * one; a set of those names skips the earlier ones, and one reverse puts the kept entries back in
 * their given order. SYSTEMROOT is appended only when no entry's name lowers to "systemroot".
 */
#include "platform/child_environment.h"

#include <algorithm>
#include <set>

#include "platform/ascii_case.h"

namespace {

// The name is everything before the first "=" after the first character:
// entries such as "=C:=C:\dir" have names that begin with "=".
std::optional<std::string> lowerCaseName(const std::string& entry) {
  // Searching from index 1 lets "=C:" be a name; an entry with no such "=" has no name and is
  // always kept, repeats included.
  const size_t equals = entry.find('=', 1);
  if (equals == std::string::npos) return std::nullopt;
  return asciiLowerCase(entry.substr(0, equals));
}

}  // namespace

Result<std::vector<std::string>> childEnvironment(const std::vector<std::string>& entries,
                                                  const std::optional<std::string>& systemRoot) {
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->find('\0') != std::string::npos) {
      return Error("exec: environment variable contains NUL");
    }
    if (entry->empty()) continue;
    const std::optional<std::string> name = lowerCaseName(*entry);
    if (name && !seen.insert(*name).second) continue;
    kept.push_back(*entry);
  }
  std::reverse(kept.begin(), kept.end());
  if (systemRoot && seen.count("systemroot") == 0) kept.push_back("SYSTEMROOT=" + *systemRoot);
  return kept;
}
