// The engine's error tables: which message each native error (raise site) shows, and the
// English message templates. Callers may match on these texts, so they stay as they are.
#pragma once

#include <array>
#include <cstdint>

namespace arkwell::AWConst {

struct TNativeErrorPair {
  int32_t NativeError;
  int32_t ErrorCode;
};

constexpr int NativeErrorCount = 68;
constexpr int ErrorMessageCount = 41;

extern const std::array<TNativeErrorPair, NativeErrorCount> NativeErrorMap;
extern const std::array<const char16_t*, ErrorMessageCount> ErrorMessages;

// The message number of a native error; 0 when the table does not list it.
int32_t ErrorCodeOf(int32_t NativeError);

}  // namespace arkwell::AWConst
