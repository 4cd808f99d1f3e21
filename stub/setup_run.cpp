// The stored settings applied to one run: destination, license, the program afterwards, --info.
#include "stub/setup_run.h"

#include "engine/archiver/base_archiver.h"
#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// A word of the settings as a path of this system.
AWString SystemPath(const std::string& Word) {
  // Both separators become this system's PathDelim, so "bin/tool" and "bin\tool" name the same
  // path on either system.
  AWString Path = Utf8ToUtf16(Word);
  for (char16_t& C : Path)
    if (C == u'/' || C == u'\\') C = PathDelim;
  return Path;
}

// Tested on the word as written: any separator makes it a path into the tree rather than a name to
// look up among the system's programs.
bool HasDelimiter(const std::string& Word) { return Word.find_first_of("/\\") != std::string::npos; }

bool IsAbsolute(const AWString& Path) {
  // A leading delimiter or a colon as second character (as in "C:") counts as absolute.
  return (!Path.empty() && Path[0] == PathDelim) || (Path.size() > 1 && Path[1] == u':');
}

std::string Figure(int64_t Bytes) { return Utf16ToUtf8(Megabytes(Bytes)); }

}  // namespace

TSetupVariables SetupVariables(const AWString& ExecutableFile, const AWString& Dest) {
  const TKnownFolders K = KnownFolders();
  // The executable's folder is expanded to a full path first. Trailing delimiters are removed from
  // both folders. Environment values are read by name only when the lambda is called.
  return {Utf16ToUtf8(K.Temp),
          Utf16ToUtf8(K.Home),
          Utf16ToUtf8(K.ProgramFiles),
          Utf16ToUtf8(K.AppData),
          Utf16ToUtf8(ExcludeTrailingPathDelimiter(ExtractFilePath(ExpandFileName(ExecutableFile)))),
          Utf16ToUtf8(ExcludeTrailingPathDelimiter(Dest)),
          [](const std::string& Name) { return EnvironmentValueUtf8(Name.c_str()); }};
}

std::optional<TRunDestination> SetupDestination(const TSFXSetup& Setup, const AWString& ExecutableFile, bool NeedExec,
                                                std::string& Error) {
  TRunDestination D;
  // A temporary destination takes precedence over any stored folder; NeedExec asks for one
  // programs may run from.
  if (Setup.TempDestination) {
    AWString Why;
    std::optional<AWString> Folder = MakePrivateFolder(u"sfx-", NeedExec, Why);
    if (!Folder) {
      Error = "no temporary folder could be made: " + Utf16ToUtf8(Why);
      return std::nullopt;
    }
    D.Folder = *Folder;
    D.Temp = true;
    return D;
  }
  // No destination stored: Folder stays empty and Temp false, which is not an error.
  if (Setup.Destination.empty()) return D;
  const std::optional<std::string> Expanded =
      ExpandSetupText(Setup.Destination, SetupVariables(ExecutableFile), false, Error);
  if (!Expanded) {
    // The expansion's message is prefixed with the stored text, so it names the setting that
    // failed.
    Error = "the destination \"" + Setup.Destination + "\" stored with this file: " + Error;
    return std::nullopt;
  }
  D.Folder = SystemPath(*Expanded);
  return D;
}

std::string SetupLicenseText(const TSFXSetup& Setup, TAWBaseArchiver& Archiver, std::string& Error) {
  // Inline text takes precedence, then LicenseEntry, then LicenseFile; both of the latter are read
  // as entry names from the already open Archiver.
  if (!Setup.LicenseText.empty()) return Setup.LicenseText;
  const std::string& Entry = !Setup.LicenseEntry.empty() ? Setup.LicenseEntry : Setup.LicenseFile;
  if (Entry.empty()) return {};
  try {
    AWString Text;
    Archiver.ExtractToString(Utf8ToUtf16(Entry), Text);
    // An empty entry sets Error but still returns its empty text.
    if (Text.empty()) Error = "the license " + Entry + " is empty";
    return Utf16ToUtf8(Text);
  } catch (const Exception& E) {
    Error = "the license " + Entry + " cannot be read: " + Utf16ToUtf8(E.Message());
  }
  return {};
}

std::optional<std::vector<std::string>> SetupProgramWords(const TSFXSetup& Setup, const AWString& Dest,
                                                          const AWString& ExecutableFile, bool Extracted,
                                                          std::string& Error) {
  const TSetupVariables Vars = SetupVariables(ExecutableFile, Dest);
  std::vector<std::string> Words;
  for (const std::string& W : Setup.Run) {
    // The first word that cannot be expanded ends the call, leaving the expansion's Error.
    std::optional<std::string> E = ExpandSetupText(W, Vars, true, Error);
    if (!E) return std::nullopt;
    Words.push_back(std::move(*E));
  }
  // Fails both when Run is empty and when the first word expands to nothing.
  if (Words.empty() || Words[0].empty()) {
    Error = "no program is named";
    return std::nullopt;
  }
  // A file of the extracted tree, by its path there; a bare name not in the tree is the
  // system's program of that name.
  AWString Program = SystemPath(Words[0]);
  // Before extraction, every relative name is taken into the tree. After extraction, "setup"
  // becomes Dest/setup only if that file exists, and otherwise stays bare for the system;
  // "bin/setup" always goes into the tree.
  if (!IsAbsolute(Program)) {
    const AWString InTree = IncludeTrailingPathDelimiter(Dest) + Program;
    if (!Extracted || FileExists(InTree) || HasDelimiter(Words[0])) Program = InTree;
  }
  // Only after extraction, and only for paths: a bare name left to the system is not checked here,
  // and --info checks nothing.
  if (Extracted && (IsAbsolute(Program) || HasDelimiter(Words[0])) && !FileExists(Program)) {
    Error = "the program " + Utf16ToUtf8(Program) + " is not there";
    return std::nullopt;
  }
  Words[0] = Utf16ToUtf8(Program);
  return Words;
}

TRunResult RunSetupProgram(const TSFXSetup& Setup, const AWString& Dest, const AWString& ExecutableFile) {
  TRunResult R;
  std::string Error;
  const std::optional<std::vector<std::string>> Words = SetupProgramWords(Setup, Dest, ExecutableFile, true, Error);
  // When the words fail, R carries only Error.
  if (!Words) {
    R.Error = Utf8ToUtf16(Error);
    return R;
  }
  const AWString Program = Utf8ToUtf16((*Words)[0]);
  // Files from an archive made on Windows carry no execute bit.
  if (FileExists(Program)) MakeExecutable(Program);
  std::vector<AWString> Arguments;
  for (size_t I = 1; I < Words->size(); ++I) Arguments.push_back(Utf8ToUtf16((*Words)[I]));
  return RunProgram(Program, Arguments, Dest);
}

std::string SetupInfoText(const TSFXSetup& S, const TRunDestination& Dest, const TPreflight& Plan,
                          const AWString& ExecutableFile) {
  std::string Out = "Settings stored with this file:\n" + FormatSFXSetup(S);
  // When the formatted settings end on a colon, "none" completes that line.
  if (Out.back() == ':') Out += " none\n";
  Out += "\nA run without options would:\n";
  if (!S.Message.empty()) Out += "- show the message and go on only on Yes\n";
  if (!S.LicenseText.empty() || !S.LicenseEntry.empty() || !S.LicenseFile.empty())
    Out += "- show the license and go on only when it is accepted\n";
  const std::string Folder = Utf16ToUtf8(Dest.Folder);
  Out += "- extract " + std::to_string(Plan.Files) + (Plan.Files == 1 ? " file (" : " files (") +
         Figure(Plan.Needed) + ") into " + (Dest.Temp ? "a new private temporary folder" : Folder) + "\n";
  // A negative Available is left out of the report.
  if (Plan.Available >= 0)
    Out += "  (" + Figure(Plan.Available) + " free there" + (Plan.Fits() ? "" : ": NOT ENOUGH") + ")\n";
  if (!Plan.Replaced.empty()) {
    // No stored choice or soAsk gives asking, soAlways gives replacing, and any other value gives
    // keeping.
    const char* How = !S.Overwrite || *S.Overwrite == TSetupOverwrite::soAsk ? "asking before replacing"
                      : *S.Overwrite == TSetupOverwrite::soAlways           ? "replacing"
                                                                           : "keeping";
    Out += "- " + std::string(How) + " " + std::to_string(Plan.Replaced.size()) + " existing file" +
           (Plan.Replaced.size() == 1 ? "" : "s") + ":\n";
    for (const AWString& F : Plan.Replaced) Out += "    " + Utf16ToUtf8(F) + "\n";
  }
  if (!S.Run.empty()) {
    std::string Error;
    const auto Words =
        SetupProgramWords(S, Dest.Temp ? AWString(u"<temporary folder>") : Dest.Folder, ExecutableFile, false, Error);
    if (Words) {
      Out += "- then run";
      for (const std::string& W : *Words) Out += " [" + W + "]";
      Out += " and end with its exit code\n";
    } else {
      // On failure, the raw first word is shown with the reason, so --info still completes.
      Out += "- then run " + S.Run[0] + " (" + Error + ")\n";
    }
  }
  if (Dest.Temp) Out += "- remove the temporary folder at the end (--keep keeps it)\n";
  return Out;
}

}  // namespace arkwell
