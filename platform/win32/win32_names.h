// Win32 helpers inside platform/win32: wide-string views of engine text, FILETIME arithmetic.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/aw_types.h"
#include "platform/paths.h"

namespace arkwell::detail {

// wchar_t is 16 bits on Windows: the engine's UTF-16 text is already the system's form.
inline const wchar_t* WidePtr(const AWString& S) { return reinterpret_cast<const wchar_t*>(S.c_str()); }
// The name as the wide API takes it: "\" separators, and a long absolute path in its
// "\\?\" form so that deep extraction folders are not cut off at MAX_PATH.
std::wstring SysName(const AWString& Name);
inline AWString FromWide(const wchar_t* P, size_t N) {
  return AWString(reinterpret_cast<const char16_t*>(P), N);
}

// FILETIME counts 100 ns steps from 1601-01-01 UTC.
constexpr int64_t UnixEpochInFileTime = 116444736000000000LL;
constexpr int64_t FileTimeTicksPerSecond = 10000000LL;

inline FILETIME UnixToFileTime(int64_t UnixTime) {
  const auto V = static_cast<uint64_t>(UnixTime * FileTimeTicksPerSecond + UnixEpochInFileTime);
  FILETIME Ft;
  Ft.dwLowDateTime = static_cast<DWORD>(V);
  Ft.dwHighDateTime = static_cast<DWORD>(V >> 32);
  return Ft;
}

// Whole seconds, rounded towards the past.
inline int64_t FileTimeToUnix(const FILETIME& Ft) {
  const int64_t V = static_cast<int64_t>((static_cast<uint64_t>(Ft.dwHighDateTime) << 32) | Ft.dwLowDateTime);
  const int64_t Ticks = V - UnixEpochInFileTime;
  int64_t Seconds = Ticks / FileTimeTicksPerSecond;
  if (Ticks % FileTimeTicksPerSecond < 0) --Seconds;
  return Seconds;
}

}  // namespace arkwell::detail
