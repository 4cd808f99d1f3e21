// Engine paths in the form the wide Win32 API takes, long paths included.
#include <windows.h>

#include <vector>

#include "platform/paths.h"
#include "platform/win32/win32_names.h"

namespace arkwell::detail {

namespace {

// Folders are limited to MAX_PATH - 12 characters in their plain form.
constexpr size_t PlainLimit = MAX_PATH - 12;

bool IsAbsolute(const std::wstring& P) {
  const bool Drive = P.size() >= 3 && P[1] == L':' && P[2] == L'\\';
  const bool Unc = P.size() >= 2 && P[0] == L'\\' && P[1] == L'\\';
  return Drive || Unc;
}

}  // namespace

std::wstring SysName(const AWString& Name) {
  const AWString P = ToSystemPath(Name);
  std::wstring W(P.begin(), P.end());
  if (W.size() < PlainLimit || !IsAbsolute(W) || W.rfind(L"\\\\?\\", 0) == 0) return W;
  // The prefixed form skips the system's clean-up of "." and "..", so do it first.
  std::vector<wchar_t> Buf(W.size() + 1);
  DWORD N = GetFullPathNameW(W.c_str(), static_cast<DWORD>(Buf.size()), Buf.data(), nullptr);
  if (N >= Buf.size()) {
    Buf.resize(N + 1);
    N = GetFullPathNameW(W.c_str(), static_cast<DWORD>(Buf.size()), Buf.data(), nullptr);
  }
  if (N == 0 || N >= Buf.size()) return W;
  const std::wstring Full(Buf.data(), N);
  if (Full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + Full.substr(2);
  return L"\\\\?\\" + Full;
}

}  // namespace arkwell::detail
