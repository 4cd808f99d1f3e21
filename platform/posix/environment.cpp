// EnvironmentValueUtf8 with getenv: POSIX environments are bytes, taken as they are.
#include "platform/environment.h"

#include <cstdlib>

namespace arkwell {

std::optional<std::string> EnvironmentValueUtf8(const char* Name) {
  const char* Value = std::getenv(Name);
  if (!Value) return std::nullopt;
  return std::string(Value);
}

}  // namespace arkwell
