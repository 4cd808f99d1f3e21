// The stubs that ship with the builder, one per kind of machine, and the check that a stub file
// is the one its target names, of this builder's version (vostrel --target).
#pragma once

#include <string>
#include <string_view>

#include "platform/aw_types.h"

namespace arkwell {

struct TStubTarget {
  const char* Name;            // as given to --target, and as the stub names itself
  const char16_t* FileName;    // the stub's file beside the builder or in the stub folder
  const char* RunsOn;          // for the usage text
};

inline constexpr TStubTarget StubTargets[] = {
    {"linux", u"kelvane", "Linux x86-64: window, terminal or command line (needs glibc only)"},
    {"linux-console", u"kelvane-console", "Linux x86-64: terminal or command line, fully static"},
    {"linux-arm64", u"kelvane-console-arm64", "Linux arm64: terminal or command line, fully static"},
    {"windows", u"kelvane.exe", "Windows: window, command line on the console it was started from"},
    {"windows-console", u"kelvane-console.exe", "Windows: console program (cmd, PowerShell, CI)"},
};

// The target of that name; nullptr for none.
const TStubTarget* FindStubTarget(std::string_view Name);

// The stub of Target for the builder in ProgramFolder (which ends with a separator): beside the
// builder (a build tree) or in ../lib/arkwell/stubs/ (an installed builder), whichever exists;
// the first when neither does.
AWString StubFileForTarget(const AWString& ProgramFolder, const TStubTarget& Target);

// Throws ESFXInputError unless StubFile is a stub that names Target as its own and this
// builder's version as its version. The message says what the file is instead.
void CheckStubTarget(const AWString& StubFile, const TStubTarget& Target);

}  // namespace arkwell
