// Reading and checking the settings vostrel stores with a self-extracting file.
#include "builder/setup_input.h"

#include <set>

#include "engine/archiver/arkwell.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// Settings files are a few lines; a license at most a few hundred kilobytes.
constexpr int64_t MaxTextFile = 1 << 20;

// Returns the whole file as bytes, or nothing with Error set; both the size refusal and any
// Exception the stream throws on opening or reading end up as nothing with Error naming the file.
std::optional<std::string> ReadTextFile(const AWString& Name, std::string& Error) {
  try {
    TFileStream File(Name, fmOpenRead | fmShareDenyNone);
    // The limit is 1 << 20 = 1048576 bytes, so a file of 1048577 bytes is refused before anything
    // of it is read.
    if (File.Size() > MaxTextFile) {
      Error = Utf16ToUtf8(Name) + " is larger than 1 MiB";
      return std::nullopt;
    }
    std::string Text(static_cast<size_t>(File.Size()), '\0');
    // An empty file skips the read, and its empty text then fails the three-byte comparison below.
    if (!Text.empty()) File.ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    // Those three leading bytes are dropped when present, so they do not become part of the first
    // line's key.
    if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0) Text.erase(0, 3);
    return Text;
  } catch (const Exception& E) {
    Error = Utf16ToUtf8(Name) + ": " + Utf16ToUtf8(E.Message());
  }
  return std::nullopt;
}

// Entry names with "/" between folders, as settings write them.
std::string Slashed(std::string Name) {
  for (char& C : Name)
    if (C == '\\') C = '/';
  return Name;
}

// Collects every entry's stored path plus file name, slashed, for the lookups in BuildSetupText.
// Nothing here catches, so an archive that fails to open throws out of BuildSetupText.
std::set<std::string> EntryNames(const AWString& Archive) {
  TArkwell A;
  A.SetFileName(Archive);
  A.OpenArchive(0x40);
  std::set<std::string> Names;
  TAWArchiveItem F;
  for (bool Found = A.FindFirst(u"*.*", F, DefaultSearchAttr, u""); Found; Found = A.FindNext(F))
    Names.insert(Slashed(Utf16ToUtf8(F.StoredPath + F.FileName)));
  A.CloseArchive();
  return Names;
}

// A run program holding "%" or "$" (such as "%DEST%/setup") is left unchecked against the archive
// below.
bool HasVariable(const std::string& Word) { return Word.find_first_of("%$") != std::string::npos; }

}  // namespace

std::optional<std::string> BuildSetupText(const TSetupInput& Input, const AWString& Archive, std::string& Error,
                                          std::vector<std::string>& Notes) {
  std::string Text;
  AWString Beside;  // where a license file named by the settings is looked for
  // With no --config the text starts empty and Beside stays empty, so a relative license name is
  // then taken as given.
  if (!Input.ConfigFile.empty()) {
    std::optional<std::string> File = ReadTextFile(Input.ConfigFile, Error);
    if (!File) return std::nullopt;
    Text = *File;
    // The last line gets its line break so that the flag lines appended below start on lines of
    // their own.
    if (!Text.empty() && Text.back() != '\n') Text += '\n';
    Beside = ExtractFilePath(ExpandFileName(Input.ConfigFile));
  }
  // A flag replaces its key's line from the file.
  std::set<std::string> Flagged;
  for (const auto& [Key, Value] : Input.Flags) Flagged.insert(Key);
  std::string Kept;
  // Each line's key is its text before the first "=", trimmed of spaces and tabs; a line with no
  // "=" has the whole trimmed line as its key. With the flag title, the file's line "  title =
  // Old" is dropped, and a blank line (key "") is always kept.
  for (size_t Start = 0; Start < Text.size();) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Text.substr(Start, End - Start);
    std::string Key = Line.substr(0, Line.find('='));
    while (!Key.empty() && (Key.back() == ' ' || Key.back() == '\t')) Key.pop_back();
    while (!Key.empty() && (Key.front() == ' ' || Key.front() == '\t')) Key.erase(0, 1);
    if (!Flagged.count(Key)) Kept += Line + "\n";
    Start = End + 1;
  }
  // Flags follow the kept lines in the order they were given.
  for (const auto& [Key, Value] : Input.Flags) Kept += Key + " = " + Value + "\n";

  std::string Why;
  std::optional<TSFXSetup> S = ParseSFXSetup(Kept, Why);
  if (!S) {
    // The error names the settings file when there is one, otherwise the settings as a whole.
    Error = (Input.ConfigFile.empty() ? "the settings: " : Utf16ToUtf8(Input.ConfigFile) + ": ") + Why;
    return std::nullopt;
  }
  // Settings that format to nothing and name no license give empty text, and the archive is never
  // opened.
  if (FormatSFXSetup(*S).empty() && S->LicenseFile.empty()) return std::string();

  const std::set<std::string> Names = EntryNames(Archive);
  const std::string ArchiveName = Utf16ToUtf8(ExtractFileName(Archive));
  if (!S->LicenseFile.empty()) {
    // An entry of the archive is read by the stub; any other file's text goes with the settings.
    const std::string Entry = Slashed(S->LicenseFile);
    // A license name that matches an entry after slashing becomes a license entry, to be read by
    // the stub from the archive.
    if (Names.count(Entry)) {
      S->LicenseEntry = Entry;
    } else {
      AWString File = Utf8ToUtf16(S->LicenseFile);
      // A name with a drive or a leading delimiter is used as it is; a relative one is looked up
      // in the settings file's folder. For settings "/home/u/setup.cfg" and license "LICENSE.txt"
      // the file read is "/home/u/LICENSE.txt".
      if (!ExtractFileDrive(File).empty() || (!File.empty() && IsPathDelimiter(File[0]))) Beside.clear();
      std::optional<std::string> License = ReadTextFile(Beside + File, Why);
      if (!License) {
        Error = "license: " + S->LicenseFile + " is neither an entry of " + ArchiveName + " nor a readable file (" +
                Why + ")";
        return std::nullopt;
      }
      if (License->empty()) {
        Error = "license: " + S->LicenseFile + " is empty";
        return std::nullopt;
      }
      S->LicenseText = *License;
    }
    // The builder-side file name is cleared, so only the entry or the license text goes into the
    // formatted settings.
    S->LicenseFile.clear();
  }
  // This check still matters for a license entry named directly by the settings, which has not
  // been compared with the archive yet.
  if (!S->LicenseEntry.empty() && !Names.count(Slashed(S->LicenseEntry))) {
    Error = "license-entry: " + S->LicenseEntry + " is not an entry of " + ArchiveName;
    return std::nullopt;
  }
  if (!S->Run.empty() && !HasVariable(S->Run[0])) {
    const std::string Program = Slashed(S->Run[0]);
    const bool Path = Program.find('/') != std::string::npos;
    // A name holding "/" that is not an entry is refused unless it starts with "/" or holds ":".
    // For example, "bin/setup" is refused, while "/usr/bin/env" and "C:/tools/x.exe" pass.
    if (!Names.count(Program) && Path && Program[0] != '/' && Program.find(':') == std::string::npos) {
      Error = "run: " + S->Run[0] + " is not an entry of " + ArchiveName;
      return std::nullopt;
    }
    // A bare name that is not an entry only gives a note, and the build goes on.
    if (!Names.count(Program) && !Path)
      Notes.push_back("run: " + S->Run[0] + " is not in " + ArchiveName +
                      ": the system's program of that name will be run");
  }
  return FormatSFXSetup(*S);
}

}  // namespace arkwell
