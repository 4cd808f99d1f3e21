// Environment variables as text. On Windows the narrow environment is a copy in the ANSI code
// page, with "?" for what the page lacks, so the variable is read in UTF-16 there.
#pragma once

#include <optional>

#include "aw_types.h"

namespace arkwell {

// The value of the variable Name (ASCII) as UTF-8 bytes: Windows converts its UTF-16 value;
// POSIX hands over the bytes as they are. Nothing when the variable is not set.
std::optional<std::string> EnvironmentValueUtf8(const char* Name);

}  // namespace arkwell
