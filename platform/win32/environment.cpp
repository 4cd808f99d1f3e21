// EnvironmentValueUtf8 with GetEnvironmentVariableW: the value in UTF-16, as the system keeps
// it, converted to UTF-8.
#include "platform/environment.h"

#include <windows.h>

#include <vector>

#include "platform/text.h"
#include "platform/wipe_text.h"

namespace arkwell {

std::optional<std::string> EnvironmentValueUtf8(const char* Name) {
  std::wstring WideName;
  for (const char* P = Name; *P; ++P) WideName.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*P)));
  SetLastError(ERROR_SUCCESS);
  DWORD Size = GetEnvironmentVariableW(WideName.c_str(), nullptr, 0);
  if (Size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();  // set, but empty
  }
  std::vector<wchar_t> Buffer;
  // The value may change between the calls: ask again with the new size.
  for (;;) {
    Buffer.assign(Size, 0);
    const DWORD Got = GetEnvironmentVariableW(WideName.c_str(), Buffer.data(), Size);
    if (Got == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (Got < Size) {
      Size = Got;
      break;
    }
    WipeText(Buffer);
    Size = Got;
  }
  AWString Text(reinterpret_cast<const char16_t*>(Buffer.data()), Size);
  WipeText(Buffer);
  std::string Value = Utf16ToUtf8(Text);
  WipeText(Text);
  return Value;
}

}  // namespace arkwell
