// Program start on Windows: arguments, the parent's console, common controls and COM.
#include "ui/win32/program_start.h"

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdio>

namespace arkwell::win32 {

namespace {

// A handle counts only when it exists and GetFileType recognises it, as for a file, pipe or
// console.
bool Usable(DWORD Which) {
  HANDLE H = GetStdHandle(Which);
  return H != nullptr && H != INVALID_HANDLE_VALUE && GetFileType(H) != FILE_TYPE_UNKNOWN;
}

}  // namespace

std::vector<AWString> CommandLineArguments() {
  int Count = 0;
  LPWSTR* Argv = CommandLineToArgvW(GetCommandLineW(), &Count);
  std::vector<AWString> Args;
  // Starts at 1 to skip the program name; a failed split leaves Argv null and the list empty.
  for (int I = 1; Argv && I < Count; ++I)
    Args.emplace_back(reinterpret_cast<const char16_t*>(Argv[I]));
  if (Argv) LocalFree(Argv);
  return Args;
}

TParentConsole::TParentConsole() {
  const bool In = Usable(STD_INPUT_HANDLE), Out = Usable(STD_OUTPUT_HANDLE),
             Err = Usable(STD_ERROR_HANDLE);
  if (In && Out && Err) return;  // all redirected: nothing to attach
  // Fails when the parent has no console, and the handles then stay as they were.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  FAttached = true;
  // Only the unusable streams are reopened on the console, so a redirected one keeps its target.
  if (!In) std::freopen("CONIN$", "r", stdin);
  if (!Out) std::freopen("CONOUT$", "w", stdout);
  if (!Err) std::freopen("CONOUT$", "w", stderr);
  FOldOutputCP = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
}

TParentConsole::~TParentConsole() {
  if (!FAttached) return;
  // Flushing before FreeConsole lets buffered output reach the console it was written for.
  std::fflush(stdout);
  std::fflush(stderr);
  // Skipped when GetConsoleOutputCP returned 0.
  if (FOldOutputCP) SetConsoleOutputCP(FOldOutputCP);
  FreeConsole();
}

void InitWindowing() {
  INITCOMMONCONTROLSEX Icc{sizeof Icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&Icc);
  OleInitialize(nullptr);
}

}  // namespace arkwell::win32
