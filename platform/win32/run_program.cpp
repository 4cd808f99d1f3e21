// RunProgram on Windows: CreateProcessW with each argument quoted as the C run time parses a
// command line, so every word arrives as one argument, whatever spaces or quotes it holds.
#include <windows.h>

#include <string>

#include "platform/os_internal.h"
#include "platform/run_program.h"
#include "platform/win32/win32_names.h"

namespace arkwell {

namespace {

std::wstring Wide(const AWString& S) { return std::wstring(S.begin(), S.end()); }

// The C run time's rules: backslashes are literal unless they precede a quote; inside quotes
// 2n backslashes + quote mean n backslashes and the quote ends, 2n+1 mean n and a literal quote.
std::wstring QuoteArgument(const std::wstring& Arg) {
  if (!Arg.empty() && Arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return Arg;
  std::wstring Out = L"\"";
  size_t Backslashes = 0;
  for (wchar_t C : Arg) {
    if (C == L'\\') {
      ++Backslashes;
      continue;
    }
    Out.append(C == L'"' ? Backslashes * 2 + 1 : Backslashes, L'\\');
    Backslashes = 0;
    Out += C;
  }
  Out.append(Backslashes * 2, L'\\');
  return Out + L"\"";
}

}  // namespace

TRunResult RunProgram(const AWString& Program, const std::vector<AWString>& Arguments, const AWString& WorkDir) {
  TRunResult R;
  std::wstring Path = Wide(Program);
  if (Program.find_first_of(u"\\/:") == AWString::npos) {
    // A bare name: the system's search order, with ".exe" when it has no extension.
    wchar_t Found[MAX_PATH];
    if (!SearchPathW(nullptr, Path.c_str(), L".exe", MAX_PATH, Found, nullptr)) {
      R.Error = detail::SystemErrorText(static_cast<int>(GetLastError()));
      return R;
    }
    Path = Found;
  }
  std::wstring Line = QuoteArgument(Path);
  for (const AWString& A : Arguments) Line += L" " + QuoteArgument(Wide(A));
  STARTUPINFOW Start{};
  Start.cb = sizeof Start;
  PROCESS_INFORMATION Process{};
  const std::wstring Dir = Wide(WorkDir);
  if (!CreateProcessW(Path.c_str(), Line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      Dir.empty() ? nullptr : Dir.c_str(), &Start, &Process)) {
    R.Error = detail::SystemErrorText(static_cast<int>(GetLastError()));
    return R;
  }
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Code = 1;
  GetExitCodeProcess(Process.hProcess, &Code);
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  R.Started = true;
  R.ExitCode = static_cast<int>(Code);
  return R;
}

bool MakeExecutable(const AWString&) { return true; }

}  // namespace arkwell
