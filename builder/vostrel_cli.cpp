// vostrel ARCHIVE OUTPUT [--target NAME | --stub FILE]: the window's build without the window,
// with the same archiver settings and the same result line.
#include "builder/vostrel_cli.h"

#include <exception>

#include "builder/main_unit.h"
#include "builder/setup_input.h"
#include "builder/sfx_inputs.h"
#include "builder/stub_targets.h"
#include "engine/archiver/arkwell.h"
#include "engine/archiver/names_choice.h"
#include "engine/core/version.h"
#include "platform/exceptions.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// Each target name is padded to 17 columns before its description.
void PrintUsage(std::ostream& S) {
  S << "Usage: vostrel ARCHIVE OUTPUT [--target NAME | --stub FILE] [SETTINGS]\n"
       "Builds the self-extracting file OUTPUT from the ZIP archive ARCHIVE: a copy of the\n"
       "stub program followed by the archive, its directory rewritten for the new offsets.\n"
       "\n"
       "  --target NAME the machine OUTPUT runs on; its stub ships with vostrel (beside it or in\n"
       "                ../lib/arkwell/stubs) and must say it is that target's stub of this\n"
       "                version (default: linux):\n";
  for (const TStubTarget& T : StubTargets) {
    const std::string Name = T.Name;
    // "linux" (5 characters) gets 12 spaces and "windows-console" (15) gets 2; a name of 17 or
    // more would get a single space.
    S << "      " << Name << std::string(Name.size() < 17 ? 17 - Name.size() : 1, ' ') << T.RunsOn << "\n";
  }
  S << "  --windows     the same as --target windows\n"
       "  --stub FILE   this stub program, taken as it is (any stub with a stub marker)\n"
       "  --names oem|ansi|utf8|NNN\n"
       "                how OUTPUT decodes entry names that carry no UTF-8 mark, stored with it\n"
       "                (NNN a code page such as 866 or 932; default: as kelvane decides)\n"
       "\n"
       "Settings stored with OUTPUT make it an installer (docs/installer.md):\n"
       "  --config FILE  the settings in FILE (\"key = value\" lines, UTF-8)\n"
       "  --title TEXT   the window's title\n"
       "  --message TEXT shown first, with Yes and No\n"
       "  --license FILE shown first, to be accepted: an entry of ARCHIVE or a text file\n"
       "  --dest DIR     where to extract; may hold %TEMP%, %HOME%, %PROGRAMFILES%, %APPDATA%,\n"
       "                %SFXDIR% and $VARIABLE\n"
       "  --temp         extract into a new private temporary folder, removed after --run\n"
       "  --run \"PROGRAM ARG...\"\n"
       "                run PROGRAM (a file of ARCHIVE, or a system program) after extracting,\n"
       "                never through a shell; an argument may hold %DEST%\n"
       "  --overwrite ask|always|never\n"
       "  --silent       no window and no questions (needs --overwrite always or never)\n"
       "The flags replace the same keys of --config's file. Everything is checked before\n"
       "OUTPUT is written.\n"
       "\n"
       "  -h, --help    show this help\n"
       "  --version     show the version\n"
       "\n"
       "Without arguments the builder window opens.\n"
       "Exit codes: 0 built, 1 building failed, 2 bad usage.\n";
}

// Writes the message and then the whole usage to Err.
int UsageError(std::ostream& Err, const std::string& Message) {
  Err << "vostrel: " << Message << "\n";
  PrintUsage(Err);
  return vxUsage;
}

}  // namespace

int RunVostrelCommandLine(const std::vector<AWString>& Args, const AWString& ProgramFile,
                          std::ostream& Out, std::ostream& Err, bool Progress) {
  std::vector<AWString> Positional;
  const AWString ProgramFolder = ExtractFilePath(ProgramFile);
  AWString Stub;
#ifdef _WIN32
  // Windows keeps the window's default: Kelvane.exe in the current folder, unchecked.
  const TStubTarget* Target = nullptr;
  Stub = DefaultStubFileName(ProgramFolder);
#else
  const TStubTarget* Target = FindStubTarget("linux");
#endif
  TSetupInput Setup;  // for the stub, stored with OUTPUT
  // The settings flags that take a value, with their keys.
  static const std::pair<const char16_t*, const char*> ValueFlags[] = {
      {u"--title", "title"},   {u"--message", "message"}, {u"--license", "license"},
      {u"--dest", "destination"}, {u"--run", "run"},      {u"--overwrite", "overwrite"}};
  bool OptionsEnded = false;
  for (size_t I = 0; I < Args.size(); ++I) {
    const AWString& A = Args[I];
    // Anything not starting with "-" is positional, as are an empty argument and a lone "-". After
    // "--", every argument is positional, even "-x".
    if (OptionsEnded || A.empty() || A[0] != u'-' || A == u"-") {
      Positional.push_back(A);
    } else if (A == u"--") {
      OptionsEnded = true;
    } else if (A == u"-h" || A == u"--help") {
      PrintUsage(Out);
      return vxOk;
    } else if (A == u"--version") {
      Out << "vostrel " ARKWELL_VERSION "\n";
      return vxOk;
    } else if (A == u"--stub" || A.rfind(u"--stub=", 0) == 0) {
      if (A == u"--stub" && I + 1 >= Args.size()) return UsageError(Err, "--stub needs a file name");
      // The "=" form takes the rest of the argument: "--stub=k.bin" gives "k.bin", since "--stub="
      // is 7 characters.
      Stub = A == u"--stub" ? Args[++I] : A.substr(7);
      // Clearing Target makes this file taken as it is. A later --target or --windows sets Target
      // again, and its stub then replaces this one, so the last of these flags wins.
      Target = nullptr;
    } else if (A == u"--windows") {
      Target = FindStubTarget("windows");
    } else if (A == u"--target" || A.rfind(u"--target=", 0) == 0) {
      if (A == u"--target" && I + 1 >= Args.size()) return UsageError(Err, "--target needs a name");
      // "--target=" is 9 characters, so "--target=linux-arm64" gives "linux-arm64".
      const std::string Value = Utf16ToUtf8(A == u"--target" ? Args[++I] : A.substr(9));
      Target = FindStubTarget(Value);
      if (Target == nullptr) return UsageError(Err, "--target: no stub for \"" + Value + "\"");
    } else if (A == u"--names" || A.rfind(u"--names=", 0) == 0) {
      if (A == u"--names" && I + 1 >= Args.size()) return UsageError(Err, "--names needs a value");
      const std::string Value = Utf16ToUtf8(A == u"--names" ? Args[++I] : A.substr(8));
      std::string Why;
      // A bad --names value is a usage error, found before any file is read.
      if (!ParseNamesChoice(Value, Why)) return UsageError(Err, "--names: " + Why);
      // Stored as given: the stub reads it with the same rule.
      Setup.Flags.emplace_back("names", Value);
    } else if (A == u"--config" || A.rfind(u"--config=", 0) == 0) {
      if (A == u"--config" && I + 1 >= Args.size()) return UsageError(Err, "--config needs a file name");
      Setup.ConfigFile = A == u"--config" ? Args[++I] : A.substr(9);
    } else if (A == u"--temp") {
      // --temp is the destination key with value "temp"; a later --dest adds its own destination
      // line after it.
      Setup.Flags.emplace_back("destination", "temp");
    } else if (A == u"--silent") {
      Setup.Flags.emplace_back("silent", "yes");
    } else {
      bool Known = false;
      for (const auto& [Flag, Key] : ValueFlags) {
        const AWString Name = Flag;
        // An entry matches only the exact flag or the flag followed by "="; "--title=Hi" gives the
        // value "Hi".
        if (A != Name && A.rfind(Name + u"=", 0) != 0) continue;
        if (A == Name && I + 1 >= Args.size()) return UsageError(Err, Utf16ToUtf8(Name) + " needs a value");
        std::string Value = Utf16ToUtf8(A == Name ? Args[++I] : A.substr(Name.size() + 1));
        // A flag's text is one line; a line break is written as the settings write it.
        if (std::string(Key) == "title" || std::string(Key) == "message")
          for (size_t P = 0; (P = Value.find('\n', P)) != std::string::npos; P += 2) Value.replace(P, 1, "\\n");
        Setup.Flags.emplace_back(Key, Value);
        Known = true;
      }
      // An argument starting with "-" that matched nothing above is refused.
      if (!Known) return UsageError(Err, "unknown option " + Utf16ToUtf8(A));
    }
  }
  // Exactly ARCHIVE and OUTPUT are required, checked only after every option has been read.
  if (Positional.size() != 2)
    return UsageError(Err, Positional.size() < 2 ? "ARCHIVE and OUTPUT are needed"
                                                 : "too many arguments");

  try {
    // The target's stub is found and checked only now, so a missing or mismatched stub is a build
    // failure rather than a usage error.
    if (Target != nullptr) {
      Stub = StubFileForTarget(ProgramFolder, *Target);
      CheckStubTarget(Stub, *Target);
    }
    std::string Why;
    std::vector<std::string> Notes;
    // The settings are built and checked against ARCHIVE before the archiver is set up, so a bad
    // setting stops the run before OUTPUT is written.
    const std::optional<std::string> Settings = BuildSetupText(Setup, Positional[0], Why, Notes);
    if (!Settings) {
      Err << "vostrel: " << Why << "\n";
      return vxFailed;
    }
    for (const std::string& Note : Notes) Err << "vostrel: note: " << Note << "\n";
    TArkwell Archiver;
    // The stored archiver settings are applied first; the archive, the stub and the settings text
    // set here come after them.
    ApplyStoredArchiverSettings(Archiver);
    Archiver.SetFileName(Positional[0]);
    Archiver.SetKelvane(Stub);
    Archiver.SetSFXConfig(*Settings);
    bool LineShown = false;
    if (Progress) {
      const std::string Name = Utf16ToUtf8(ExtractFileName(Positional[0]));
      AttachBuildProgress(Archiver, [&](const TBuildProgress& P) {
        // The carriage return redraws the same line each time, and the trailing spaces cover what
        // is left of a longer previous line.
        Err << "\rvostrel: " << (P.Checking ? "checking the result" : "copying " + Name) << ": " << P.Percent << "%   "
            << std::flush;
        LineShown = true;
      });
    }
    // The progress line goes away before the result or an error is printed.
    struct TClearLine {
      std::ostream& Err;
      bool& Shown;
      // The destructor runs when the try block is left, whether by return or by a throw, so a
      // progress line is wiped before a catch handler prints its error.
      ~TClearLine() {
        // 79 spaces overwrite the progress text, and the second carriage return puts the cursor
        // back at the start of the line.
        if (Shown) Err << "\r" << std::string(79, ' ') << "\r" << std::flush;
      }
    } Clear{Err, LineShown};
    BuildSelfExtractor(Archiver, Positional[1]);
    Out << Utf16ToUtf8(SuccessMessage(Positional[1])) << "\n";
    return vxOk;
  } catch (const Exception& E) {
    Err << Utf16ToUtf8(E.Message()) << "\n";
  } catch (const std::exception& E) {
    Err << E.what() << "\n";
  }
  return vxFailed;
}

}  // namespace arkwell
