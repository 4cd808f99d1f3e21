// What both Windows programs do at start: their arguments as UTF-16, the console of the
// command that started them (they are GUI programs), and the common controls.
#pragma once

#include <vector>

#include "platform/aw_types.h"

namespace arkwell::win32 {

// The process's arguments after the program name, split as the system's programs split them.
std::vector<AWString> CommandLineArguments();

// Connects stdin, stdout and stderr to the console of the parent process when they are not
// already redirected, so that a command-line run writes where it was started. Console output
// is switched to UTF-8 until the object goes away.
class TParentConsole {
 public:
  TParentConsole();
  ~TParentConsole();
  TParentConsole(const TParentConsole&) = delete;
  TParentConsole& operator=(const TParentConsole&) = delete;

 private:
  bool FAttached = false;
  unsigned FOldOutputCP = 0;
};

// Version 6 common controls (with the manifest) and COM for the shell's folder browser.
void InitWindowing();

}  // namespace arkwell::win32
