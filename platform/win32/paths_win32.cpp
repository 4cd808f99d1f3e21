// Win32 path services: the system form of engine paths, absolute paths, the current folder
// and the program's own executable.
#include <windows.h>

#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/win32/win32_names.h"

namespace arkwell {

// Only forward slashes change; a path with no "/" comes back equal to its input, and any
// backslashes already in it stay.
AWString ToSystemPath(const AWString& Path) {
  AWString Out(Path);
  for (auto& C : Out)
    if (C == u'/') C = u'\\';
  return Out;
}

AWString GetCurrentDir() {
  std::vector<wchar_t> Buf(MAX_PATH + 1);
  for (;;) {
    const DWORD N = GetCurrentDirectoryW(static_cast<DWORD>(Buf.size()), Buf.data());
    if (N == 0) return {};
    // GetCurrentDirectoryW returns the length without the terminator when the name fits, or the
    // size it needs, terminator included, when it does not. So N below the buffer size means
    // success, and resizing to N + 1 retries: a 300-character folder against 261 slots returns 301
    // and retries with 302.
    if (N < Buf.size()) return detail::FromWide(Buf.data(), N);
    Buf.resize(N + 1);
  }
}

AWString ExpandFileName(const AWString& Path) {
  if (Path.empty()) return {};
  const std::wstring Sys = detail::SysName(Path);
  std::vector<wchar_t> Buf(MAX_PATH + 1);
  for (;;) {
    const DWORD N = GetFullPathNameW(Sys.c_str(), static_cast<DWORD>(Buf.size()), Buf.data(), nullptr);
    // On failure the caller gets Path back as given, whereas GetCurrentDir answers empty.
    if (N == 0) return Path;
    if (N < Buf.size()) return detail::FromWide(Buf.data(), N);
    Buf.resize(N + 1);
  }
}

AWString ExecutablePath() {
  std::vector<wchar_t> Buf(MAX_PATH + 1);
  for (;;) {
    const DWORD N = GetModuleFileNameW(nullptr, Buf.data(), static_cast<DWORD>(Buf.size()));
    if (N == 0) {
      const int Err = detail::LastSystemError();
      throw EOSError(u"Cannot find the program's own file. " + detail::SystemErrorText(Err), Err);
    }
    if (N < Buf.size()) return detail::FromWide(Buf.data(), N);
    // A truncated name makes GetModuleFileNameW return exactly the buffer size, with no required
    // length, so the buffer doubles until N falls below it.
    Buf.resize(Buf.size() * 2);
  }
}

}  // namespace arkwell
