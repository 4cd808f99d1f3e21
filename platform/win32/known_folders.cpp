// Known folders, private folders and tree removal on Windows.
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>

#include "platform/known_folders.h"
#include "platform/os_internal.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/win32/win32_names.h"

namespace arkwell {

namespace {

// S must be zero-terminated; the cast relies on wchar_t and char16_t having the same size on
// Windows.
AWString FromWide(const wchar_t* S) { return AWString(reinterpret_cast<const char16_t*>(S)); }

// Returns empty on failure. CoTaskMemFree runs on every path and accepts null.
AWString KnownFolder(REFKNOWNFOLDERID Id) {
  PWSTR Path = nullptr;
  AWString Result;
  if (SUCCEEDED(SHGetKnownFolderPath(Id, 0, nullptr, &Path))) Result = FromWide(Path);
  CoTaskMemFree(Path);
  return Result;
}

// A result of 0, or one above MAX_PATH (buffer too small), falls back to the fixed path. The
// trailing separator is removed so callers join with "\\".
AWString TempFolder() {
  wchar_t Buffer[MAX_PATH + 1];
  const DWORD N = GetTempPathW(MAX_PATH + 1, Buffer);
  return N > 0 && N <= MAX_PATH ? ExcludeTrailingPathDelimiter(FromWide(Buffer)) : AWString(u"C:\\Windows\\Temp");
}

// An access list that lets in this user alone, inherited by all below.
struct TUserOnly {
  // Made by the SDDL conversion and freed with LocalFree in the destructor. It stays null when any
  // step fails, and MakePrivateFolder checks for that.
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  SECURITY_ATTRIBUTES Attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  TUserOnly() {
    HANDLE Token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &Token)) return;
    DWORD Size = 0;
    // This first call only reports the buffer size needed.
    GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
    std::string Buffer(Size, '\0');
    LPWSTR Sid = nullptr;
    if (GetTokenInformation(Token, TokenUser, Buffer.data(), Size, &Size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(Buffer.data())->User.Sid, &Sid)) {
      // The protected list takes nothing from the parent; its one entry gives this user's SID full
      // access to files and folders below.
      const std::wstring Sddl = L"D:P(A;OICI;FA;;;" + std::wstring(Sid) + L")";
      if (ConvertStringSecurityDescriptorToSecurityDescriptorW(Sddl.c_str(), SDDL_REVISION_1, &Descriptor, nullptr))
        Attributes.lpSecurityDescriptor = Descriptor;
      LocalFree(Sid);
    }
    CloseHandle(Token);
  }
  ~TUserOnly() { LocalFree(Descriptor); }
};

}  // namespace

TKnownFolders KnownFolders() {
  return {TempFolder(), KnownFolder(FOLDERID_Profile), KnownFolder(FOLDERID_ProgramFiles),
          KnownFolder(FOLDERID_RoamingAppData)};
}

// The bool parameter is unused here, and Error is filled only when nullopt is returned.
std::optional<AWString> MakePrivateFolder(const AWString& Prefix, bool, AWString& Error) {
  TUserOnly Access;
  if (!Access.Attributes.lpSecurityDescriptor) {
    Error = u"the folder's access list could not be made: " + detail::SystemErrorText(detail::LastSystemError());
    return std::nullopt;
  }
  const AWString Base = TempFolder();
  // Each of up to 16 attempts makes 6 random bytes into 12 hex digits; only a name collision
  // retries.
  for (int Attempt = 0; Attempt < 16; ++Attempt) {
    uint8_t Bytes[6];
    SecureRandomBytes(Bytes, sizeof Bytes);
    AWString Name = Base + u"\\" + Prefix;
    for (uint8_t B : Bytes) {
      Name += u"0123456789abcdef"[B >> 4];
      Name += u"0123456789abcdef"[B & 15];
    }
    // The access list is applied at creation, so the folder never exists with default permissions.
    if (CreateDirectoryW(detail::SysName(Name).c_str(), &Access.Attributes)) return Name;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  Error = u"cannot make a folder in " + Base + u": " + detail::SystemErrorText(detail::LastSystemError());
  return std::nullopt;
}

// Empties each folder depth-first before removing the folder itself. It keeps going after a failed
// deletion and reports false at the end.
bool RemoveTree(const AWString& Folder) {
  const std::wstring Path = detail::SysName(Folder);
  WIN32_FIND_DATAW F;
  HANDLE H = FindFirstFileW((Path + L"\\*").c_str(), &F);
  bool Ok = true;
  if (H != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring Name = F.cFileName;
      if (Name == L"." || Name == L"..") continue;
      const std::wstring Child = Path + L"\\" + Name;
      // Clears read-only and other flags so the deletion below is not refused.
      SetFileAttributesW(Child.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A junction or link is removed as itself, never entered.
      const bool Folder = (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool Link = (F.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      // The call stands before && Ok so it still runs after an earlier failure.
      if (Folder && !Link)
        Ok = RemoveTree(AWString(reinterpret_cast<const char16_t*>(Child.c_str()))) && Ok;
      else if (Folder)
        Ok = RemoveDirectoryW(Child.c_str()) && Ok;
      else
        Ok = DeleteFileW(Child.c_str()) && Ok;
    } while (FindNextFileW(H, &F));
    FindClose(H);
  }
  // The folder itself is removed last and fails if anything inside remained.
  return RemoveDirectoryW(Path.c_str()) && Ok;
}

}  // namespace arkwell
