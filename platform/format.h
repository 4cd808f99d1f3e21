// Format(): the engine's printf-like text templates ("%s", "%d", "%5d", "%%").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <variant>

#include "aw_types.h"

namespace arkwell {

using TFormatArg = std::variant<AWString, int64_t>;

// Fills the template's placeholders in order: %s takes a string, %d an integer; an optional
// width ("%5d") right-aligns with spaces. A placeholder without a fitting argument raises
// EConvertError.
AWString Format(const AWString& Template, std::initializer_list<TFormatArg> Args);
AWString Format(const AWString& Template, const TFormatArg* Args, size_t Count);

}  // namespace arkwell
