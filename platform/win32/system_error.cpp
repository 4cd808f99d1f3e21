// Win32 error texts (FormatMessage) and local time with the zone rules of each date.
#include <windows.h>

#include "platform/os_internal.h"
#include "platform/text.h"
#include "platform/win32/win32_names.h"

namespace arkwell::detail {

AWString SystemErrorText(int Code) {
  wchar_t* Buf = nullptr;
  const DWORD N = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(Code), 0, reinterpret_cast<wchar_t*>(&Buf), 0, nullptr);
  AWString Text;
  if (N != 0 && Buf != nullptr) Text = FromWide(Buf, N);
  if (Buf != nullptr) LocalFree(Buf);
  while (!Text.empty() && (Text.back() == u'.' || Text.back() <= u' ')) Text.pop_back();
  if (Text.empty()) Text = AsciiToAW("System error " + std::to_string(Code));
  return Text;
}

int LastSystemError() { return static_cast<int>(GetLastError()); }

// The Tz-specific calls apply the daylight-saving rule in force on that date, as POSIX
// localtime does, so that a file's DOS time does not shift by an hour between seasons.
bool LocalToUnix(const TLocalFields& Local, int64_t& UnixTime) {
  SYSTEMTIME L{};
  L.wYear = static_cast<WORD>(Local.Year);
  L.wMonth = static_cast<WORD>(Local.Month);
  L.wDay = static_cast<WORD>(Local.Day);
  L.wHour = static_cast<WORD>(Local.Hour);
  L.wMinute = static_cast<WORD>(Local.Minute);
  L.wSecond = static_cast<WORD>(Local.Second);
  SYSTEMTIME U;
  FILETIME Ft;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &L, &U) || !SystemTimeToFileTime(&U, &Ft)) return false;
  UnixTime = FileTimeToUnix(Ft);
  return true;
}

bool UnixToLocal(int64_t UnixTime, TLocalFields& Local) {
  const FILETIME Ft = UnixToFileTime(UnixTime);
  SYSTEMTIME U;
  SYSTEMTIME L;
  if (!FileTimeToSystemTime(&Ft, &U) || !SystemTimeToTzSpecificLocalTime(nullptr, &U, &L)) return false;
  Local.Year = L.wYear;
  Local.Month = L.wMonth;
  Local.Day = L.wDay;
  Local.Hour = L.wHour;
  Local.Minute = L.wMinute;
  Local.Second = L.wSecond;
  return true;
}

}  // namespace arkwell::detail
