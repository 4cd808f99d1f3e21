// Command-line runs of kelvane: open the archive, then list, test or extract every entry;
// per-entry failures are reported and skipped, and decide the exit code.
#include "stub/kelvane_cli.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "engine/archiver/arkwell.h"
#include "engine/container/dir_manager.h"
#include "engine/core/version.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/wipe_text.h"
#include "stub/run_report.h"
#include "stub/run_tally.h"
#include "stub/setup_run.h"
#include "stub/sfx_settings.h"
#include "platform/known_folders.h"
#include "platform/terminal_text.h"
#include "ui/console_prompts.h"

namespace arkwell {

namespace {

constexpr uint16_t ReadDenyNone = 0x40;
// Key derivation takes at most this many password bytes.
constexpr size_t MaxPasswordBytes = 32768;
// A password file's first line is looked for in this many bytes at most.
constexpr int64_t MaxPasswordFileRead = MaxPasswordBytes + 2;

void Print(std::FILE* F, const std::string& Line) {
  std::fwrite(Line.data(), 1, Line.size(), F);
  std::fflush(F);
}

// Entry names as the user reads them on this system, with control characters shown as "?"
// (TerminalText): a name from an archive must not send escape sequences to the terminal.
std::string ShownName(AWString Name) {
#ifndef _WIN32
  for (auto& C : Name)
    if (C == u'\\') C = u'/';
#endif
  return Utf16ToUtf8(TerminalText(std::move(Name)));
}

// The password bytes of a line: without its line break, and without the UTF-8 byte-order mark
// that Windows editors put in front (it is no part of the password). UTF-8 text stays UTF-8:
// the engine tries it in every code page that holds it, which a conversion here would lose.
AWByteString PasswordBytes(std::string Line) {
  while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r')) Line.pop_back();
  if (Line.compare(0, 3, "\xEF\xBB\xBF") != 0) return Line;
  AWByteString Bytes = Line.substr(3);
  WipeText(Line);
  return Bytes;
}

std::string Pad(std::string S, size_t Width) {
  if (S.size() < Width) S.insert(0, Width - S.size(), ' ');
  return S;
}

// Appends V right-aligned in Width columns (wider values take the room they need).
void AppendPadded(std::string& Out, uint64_t V, size_t Width) {
  char Digits[20];
  size_t N = 0;
  do {
    Digits[N++] = static_cast<char>('0' + V % 10);
    V /= 10;
  } while (V != 0);
  if (N < Width) Out.append(Width - N, ' ');
  while (N > 0) Out += Digits[--N];
}

void AppendTwo(std::string& Out, unsigned V) {
  Out += static_cast<char>('0' + V / 10 % 10);
  Out += static_cast<char>('0' + V % 10);
}

// "YYYY-MM-DD hh:mm" of a DOS date and time, fields as stored (no range check: a listing
// shows what the archive says).
void AppendDosStamp(std::string& Out, uint16_t Date, uint16_t Time) {
  AppendPadded(Out, 1980u + (Date >> 9), 4);
  Out += '-';
  AppendTwo(Out, (Date >> 5) & 15u);
  Out += '-';
  AppendTwo(Out, Date & 31u);
  Out += ' ';
  AppendTwo(Out, Time >> 11);
  Out += ':';
  AppendTwo(Out, (Time >> 5) & 63u);
}

int List(TArkwell& A, std::FILE* Out, bool Quiet) {
  if (!Quiet) Print(Out, "    Length  Date       Time   Name\n----------  ---------- -----  ----\n");
  TAWArchiveItem F;
  int64_t Total = 0;
  int Count = 0;
  // Lines are written in blocks: a write (and a flush) per line was most of a long listing's
  // time.
  std::string Block;
  Block.reserve(1 << 16);
  AWString Path;
  for (bool Found = A.FindFirst(u"*.*", F, DefaultSearchAttr, u""); Found; Found = A.FindNext(F)) {
    Path.assign(F.StoredPath).append(F.FileName);
    // Folders end in "/" so that they stand apart from empty files.
    std::string Name = ShownName(Path);
    if ((F.ExternalFileAttributes & faDirectory) && !Name.empty() && Name.back() != '/' &&
        Name.back() != '\\')
      Name += PathDelim == u'/' ? '/' : '\\';
    if (F.UncompressedSize >= 0)
      AppendPadded(Block, static_cast<uint64_t>(F.UncompressedSize), 10);
    else
      Block += Pad(std::to_string(F.UncompressedSize), 10);  // a hostile Zip64 value, shown as read
    Block += "  ";
    AppendDosStamp(Block, F.LastModFileDate, F.LastModFileTime);
    Block += "  ";
    Block += Name;
    Block += '\n';
    if (Block.size() >= (1 << 16) - 512) {
      std::fwrite(Block.data(), 1, Block.size(), Out);
      Block.clear();
    }
    Total += F.UncompressedSize;
    ++Count;
  }
  Print(Out, Block);
  if (!Quiet)
    Print(Out, "----------                    ----\n" + Pad(std::to_string(Total), 10) +
                   "                    " + std::to_string(Count) +
                   (Count == 1 ? " entry\n" : " entries\n"));
  return keOk;
}

// The system's reason in a file-creation error, or the whole message.
std::string ReasonOf(const Exception& E) {
  const auto* File = dynamic_cast<const EFileError*>(&E);
  return Utf16ToUtf8(File ? File->Reason() : E.Message());
}

// Why entries cannot be written into Dest (empty when they can): it is a file, it cannot be
// made, or nothing can be created in it (a read-only file system, no permission).
std::string UnusableDestination(const AWString& Dest) {
  if (FileExists(Dest)) return "it is a file, not a folder";
  // Where a probe file can tell the system's reason: Dest, or the nearest folder above it that
  // exists when Dest cannot be made.
  AWString Probe = Dest;
  if (!DirectoryExists(Dest) && !ForceDirectories(Dest)) {
    do {
      Probe = ExcludeTrailingPathDelimiter(ExtractFilePath(ExcludeTrailingPathDelimiter(Probe)));
    } while (!Probe.empty() && !DirectoryExists(Probe));
    try {
      FileDelete(CreateTempFileIn(Probe, u".kelvane-"));
    } catch (const Exception& E) {
      return "the folder cannot be created (" + ReasonOf(E) + ")";
    }
    return "the folder cannot be created";
  }
  try {
    FileDelete(CreateTempFileIn(Dest, u".kelvane-"));
  } catch (const Exception& E) {
    return "nothing can be created in it (" + ReasonOf(E) + ")";
  }
  return {};
}

// The archiver an interrupt stops; set while a run may write.
std::atomic<TAWBaseArchiver*> GRunning{nullptr};

void StopRunning() {
  if (TAWBaseArchiver* A = GRunning.load()) A->RequestStop();
}

// Points GRunning at an archiver for the lifetime of a run.
class TRunningScope {
 public:
  explicit TRunningScope(TAWBaseArchiver& A) { GRunning.store(&A); }
  ~TRunningScope() { GRunning.store(nullptr); }
  TRunningScope(const TRunningScope&) = delete;
  TRunningScope& operator=(const TRunningScope&) = delete;
};

// Asks Question on the terminal; true for yes. Without a terminal nobody can answer: no.
bool AskYesNo(const std::string& Question, std::FILE* Out) {
  if (!StdinIsTerminal()) return false;
  Print(Out, Question + " [y/N] ");
  char Line[64];
  if (!std::fgets(Line, sizeof Line, stdin)) {
    Print(Out, "\n");
    return false;
  }
  return Line[0] == 'y' || Line[0] == 'Y';
}

// Text its author stored, as a terminal may show it.
std::string ShownText(const std::string& Text) { return Utf16ToUtf8(TerminalLines(Utf8ToUtf16(Text))); }

void WriteReport(const TKelvaneOptions& O, const TRunTally& Tally, const TRunReport& Report, std::FILE* Err) {
  if (O.ReportFile.empty()) return;
  try {
    const std::string Json = RunReportJson(Tally, Report);
    TFileStream File(O.ReportFile, fmCreate);
    File.WriteBuffer(Json.data(), static_cast<int64_t>(Json.size()));
  } catch (const Exception& E) {
    Print(Err, "kelvane: the report " + ShownName(O.ReportFile) + " cannot be written: " +
                   Utf16ToUtf8(E.Message()) + "\n");
  }
}

// A temporary destination of this run: removed when the run ends, unless it is to be kept.
class TTempFolder {
 public:
  TTempFolder(TRunReport& Report, std::FILE* Err, bool Quiet) : FReport(Report), FErr(Err), FQuiet(Quiet) {}
  ~TTempFolder() { Finish(); }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  void Set(const AWString& Folder, bool Keep) {
    FFolder = Folder;
    FKeep = Keep;
  }
  void Finish() {
    if (FFolder.empty()) return;
    if (FKeep) {
      if (!FQuiet) Print(FErr, "kelvane: the files are kept in " + ShownName(FFolder) + "\n");
    } else if (RemoveTree(FFolder)) {
      FReport.FolderRemoved = true;
    } else {
      Print(FErr, "kelvane: the temporary folder " + ShownName(FFolder) + " could not be removed entirely\n");
    }
    FFolder.clear();
  }

 private:
  TRunReport& FReport;
  std::FILE* FErr;
  bool FQuiet;
  AWString FFolder;
  bool FKeep = false;
};

}  // namespace

std::string KelvaneVersion() { return "kelvane (Arkwell) " ARKWELL_VERSION "\n"; }

std::optional<AWByteString> ReadKelvanePassword(const TKelvaneOptions& Options,
                                                std::string& Error) {
  Error.clear();
  std::string Line;
  if (!Options.PasswordFile.empty()) {
    try {
      TFileStream File(Options.PasswordFile, fmOpenRead | fmShareDenyNone);
      const int64_t Want = std::min<int64_t>(File.Size(), MaxPasswordFileRead);
      Line.resize(static_cast<size_t>(Want));
      if (Want > 0) File.ReadBuffer(Line.data(), Want);
    } catch (const Exception& E) {
      Error = Utf16ToUtf8(E.Message());
      return std::nullopt;
    }
    if (size_t Nl = Line.find('\n'); Nl != std::string::npos) Line.resize(Nl + 1);
  } else if (std::optional<std::string> Env = EnvironmentValueUtf8("KELVANE_PASSWORD")) {
    Line = *Env;
    WipeText(*Env);
  } else {
    return std::nullopt;
  }
  AWByteString Bytes = PasswordBytes(std::move(Line));
  if (Bytes.size() > MaxPasswordBytes) {
    WipeText(Bytes);
    Error = "the password is longer than 32768 bytes";
    return std::nullopt;
  }
  return Bytes;
}

namespace {

// The settings' message and license, before anything is written: keOk to go on.
int ShowFirst(const TSFXSetup& Setup, const TKelvaneOptions& O, TArkwell& A, std::FILE* Out, std::FILE* Err) {
  if (!Setup.Message.empty()) {
    Print(Out, ShownText(Setup.Message) + "\n");
    if (StdinIsTerminal() && !AskYesNo("Go on?", Out)) return keDeclined;
  }
  std::string Why;
  const std::string License = SetupLicenseText(Setup, A, Why);
  if (!Why.empty()) {
    Print(Err, "kelvane: " + Why + "\n");
    return keOtherError;
  }
  if (License.empty() || O.AcceptLicense) return keOk;
  if (!StdinIsTerminal()) {
    Print(Err, "kelvane: this file's license must be accepted first: read it with a terminal, or give "
               "--accept-license\n");
    return keDeclined;
  }
  Print(Out, ShownText(License) + "\n");
  return AskYesNo("Do you accept the license?", Out) ? keOk : keDeclined;
}

// The settings' program after an extraction that ended with Result into Dest: run when every
// file is there; its exit code ends the run.
int RunAfter(const TSFXSetup& Setup, const TKelvaneOptions& O, int Result, const AWString& Dest,
             const AWString& ArchiveFile, TTempFolder& Temp, TRunReport& Report, bool Quiet, std::FILE* Out,
             std::FILE* Err) {
  if (O.NoExec) {
    if (!Quiet) Print(Out, "kelvane: --noexec: " + Setup.Run[0] + " is not run\n");
    return Result;
  }
  if (Result != keOk) {
    Print(Err, "kelvane: " + Setup.Run[0] + " is not run: not every file was extracted\n");
    return Result;
  }
  Report.ExitCode = Result;
  if (!Quiet) Print(Out, "kelvane: running " + ShownText(Setup.Run[0]) + "\n");
  const TRunResult Ran = RunSetupProgram(Setup, Dest, ArchiveFile);
  if (!Ran.Started) {
    Print(Err, "kelvane: " + ShownText(Setup.Run[0]) + " could not be started: " + Utf16ToUtf8(Ran.Error) + "\n");
    return keOtherError;
  }
  Report.ProgramRan = true;
  Report.ProgramExitCode = Ran.ExitCode;
  Temp.Finish();
  if (InterruptReceived()) return keInterrupted;
  return Ran.ExitCode;
}

// A run after its options were read: opens the archive and does what they ask.
int RunKelvaneOpened(const TKelvaneOptions& O, const AWString& OwnExecutable, TRunTally& Tally,
                     TRunReport& Report, std::FILE* Out, std::FILE* Err) {
  std::string PasswordError;
  std::optional<AWByteString> Password = ReadKelvanePassword(O, PasswordError);
  if (!PasswordError.empty()) {
    Print(Err, "kelvane: password: " + PasswordError + "\n");
    return keBadUsage;
  }

  const AWString ArchiveFile = ExpandFileName(O.Archive.empty() ? OwnExecutable : O.Archive);
  TArkwell A;
  A.SetPrompts(&Tally);
  A.SetExtractCorruptedFiles(false);
  ApplyNamesOption(O, A.Options());
  A.Options().SetShareMode(smShareCompat);
  if (Password) {
    A.SetPassword(*Password);
    WipeText(*Password);
  }

  A.OnProcessFileFailure = [&](TAWBaseArchiver&, const AWString& FileName, TAWProcessOperation,
                               int32_t, int32_t, const AWString& Message, TAWAction& Action) {
    Print(Err, "kelvane: " + ShownName(FileName) + ": " + Utf16ToUtf8(TerminalText(Message)) + "\n");
    Tally.EntryFailed(FileName, Message);
    Action = fxaIgnore;
  };

  const std::string Shown = ShownName(ArchiveFile);
  // A pipe would block the open, a device would never end: only plain files are archives.
  if (FileExists(ArchiveFile) && !IsRegularFile(ArchiveFile)) {
    Print(Err, "kelvane: cannot open " + Shown + ": it is not a regular file\n");
    return keCannotOpen;
  }
  // What its builder stored (how names are decoded, where and how to extract); options win.
  std::optional<TSFXSetup> Stored;
  if (const std::string Why = ApplyStoredSettings(ArchiveFile, A, O.NamesGiven, &Stored); !Why.empty()) {
    Print(Err, "kelvane: cannot open " + Shown + ": " + Why + "\n");
    return keCannotOpen;
  }
  const TSFXSetup Setup = Stored.value_or(TSFXSetup());
  const bool Quiet = O.Quiet || Setup.Silent;
  A.SetFileName(ArchiveFile);
  try {
    A.OpenArchive(ReadDenyNone);
  } catch (const Exception& E) {
    Print(Err, "kelvane: cannot open " + Shown + ": " + Utf16ToUtf8(E.Message()) + "\n");
    return keCannotOpen;
  }
  const TAWDirManager* Directory = A.DirManager();
  // The program's own archive missing or cut short: entries "rebuilt" from stray signature
  // bytes in the program's code, or from half a download, would only be noise.
  if (O.Archive.empty() && (!Directory || Directory->Recovered)) {
    Print(Err, "kelvane: cannot open " + Shown +
                   ": Invalid archive file. No complete archive is appended to this program (an incomplete "
                   "download?); use -a FILE to extract another archive\n");
    return keCannotOpen;
  }
  const bool Damaged = Directory && !Directory->Damage.empty();
  if (Damaged)
    Print(Err, "kelvane: warning: " + Shown + " is damaged or incomplete (" + ShownName(Directory->Damage) +
                   "); " + std::to_string(Directory->CDir.Count()) +
                   (Directory->CDir.Count() == 1 ? " entry was" : " entries were") + " recovered\n");

  const bool Runs = !Setup.Run.empty() && !O.NoExec;
  TRunDestination Dest;
  TTempFolder Temp(Report, Err, Quiet);
  if (O.Action == TKelvaneAction::Info || O.Action == TKelvaneAction::Extract) {
    std::string Why;
    if (O.DestGiven) {
      Dest.Folder = O.DestDir;
    } else if (O.Action == TKelvaneAction::Info && Setup.TempDestination) {
      Dest = {KnownFolders().Temp, true};  // shown, not made
    } else if (std::optional<TRunDestination> D = SetupDestination(Setup, ArchiveFile, Runs, Why)) {
      Dest = *D;
    } else {
      Print(Err, "kelvane: " + Why + "\n");
      return keOtherError;
    }
    if (Dest.Folder.empty()) Dest.Folder = ExtractFilePath(ArchiveFile);
    if (O.Action == TKelvaneAction::Extract && Dest.Temp) Temp.Set(Dest.Folder, O.Keep || O.NoExec);
  }
  if (O.Action == TKelvaneAction::Info) {
    Print(Out, SetupInfoText(Setup, Dest, PlanExtraction(A, Dest.Folder), ArchiveFile));
    return Damaged ? keDamaged : keOk;
  }

  if (O.Action == TKelvaneAction::Extract && !Setup.Silent)
    if (const int Code = ShowFirst(Setup, O, A, Out, Err); Code != keOk) return Code;

  // Ctrl+C and SIGTERM stop the run between two blocks of data: the entry being written is
  // removed, finished files stay.
  InstallInterruptHandlers(StopRunning);
  TRunningScope Running(A);
  try {
    switch (O.Action) {
      case TKelvaneAction::List:
        List(A, Out, O.Quiet);
        return Damaged ? keDamaged : keOk;
      case TKelvaneAction::Test: {
        // "OK" only for an entry that was checked: not one that failed or was skipped.
        A.OnFileProgress = [&](TAWBaseArchiver&, const AWString& Name, double,
                               TAWProcessOperation, TAWProgressPhase Phase, bool&) {
          if (Phase == ppStart) Tally.EntryStarted(Name);
          if (Phase != ppEnd) return;
          if (!O.Quiet && !Tally.EntryTroubled()) Print(Out, "OK      " + ShownName(Name) + "\n");
          Tally.EntryEnded();
        };
        A.TestFiles(u"*.*", DefaultSearchAttr, u"");
        break;
      }
      case TKelvaneAction::Extract: {
        // An unusable destination is one error, said once, not one per entry.
        if (std::string Why = UnusableDestination(Dest.Folder); !Why.empty()) {
          Print(Err, "kelvane: cannot extract into " + ShownName(Dest.Folder) + ": " + Why + "\n");
          return keOtherError;
        }
        // With settings the file is an installer: a full disk is refused before anything is
        // written, not found out half-way.
        if (Stored) {
          const TPreflight Plan = PlanExtraction(A, Dest.Folder);
          if (!Plan.Fits()) {
            Print(Err, "kelvane: not enough room: " + Utf16ToUtf8(SpaceShortText(Plan, Dest.Folder)) + "\n");
            return keOtherError;
          }
        }
        Report.Destination = Dest.Folder;
        A.SetBaseDir(Dest.Folder);
        TAWOverwriteMode Mode = O.OverwriteMode;
        if (!O.OverwriteGiven && Setup.Overwrite)
          Mode = *Setup.Overwrite == TSetupOverwrite::soAlways  ? omAlways
                 : *Setup.Overwrite == TSetupOverwrite::soNever ? omNever
                                                              : omPrompt;
        A.Options().SetOverwriteMode(Mode);
        A.OnFileProgress = [&](TAWBaseArchiver&, const AWString& Name, double,
                               TAWProcessOperation, TAWProgressPhase Phase, bool&) {
          if (Phase == ppStart) Tally.EntryStarted(Name);
          if (Phase == ppEnd) Tally.EntryEnded();
          if (Phase == ppStart && !Quiet) Print(Out, "  extracting: " + ShownName(Name) + "\n");
        };
        A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
        break;
      }
      default:
        break;
    }
  } catch (const Exception& E) {
    Print(Err, "kelvane: " + Utf16ToUtf8(TerminalText(E.Message())) + "\n");
    return keOtherError;
  }

  if (InterruptReceived()) {
    Print(Err, "kelvane: interrupted; the files finished before are kept, the one being written was removed\n");
    return keInterrupted;
  }
  const int Skipped = Tally.PasswordSkipped();
  const size_t Failed = Tally.Failed().size();
  if (Skipped > 0)
    Print(Err, "kelvane: " + std::to_string(Skipped) +
                   (Skipped == 1 ? " entry was" : " entries were") +
                   " skipped for want of a password\n");
  if (O.Action == TKelvaneAction::Test && !O.Quiet && Failed == 0 && Skipped == 0 && !Damaged)
    Print(Out, "No errors detected in " + Shown + "\n");
  if (Damaged) Tally.SetDamaged(Directory->Damage);
  const int Result = Tally.ExitCode();
  if (O.Action != TKelvaneAction::Extract || Setup.Run.empty()) return Result;
  A.CloseArchive();
  return RunAfter(Setup, O, Result, Dest.Folder, ArchiveFile, Temp, Report, Quiet, Out, Err);
}

}  // namespace

int RunKelvaneCommandLine(const TKelvaneOptions& O, const AWString& OwnExecutable,
                          TAWPrompts& Prompts, std::FILE* Out, std::FILE* Err) {
  if (O.Action == TKelvaneAction::Help) {
    Print(Out, KelvaneUsage(Utf16ToUtf8(ExtractFileName(OwnExecutable))));
    return keOk;
  }
  if (O.Action == TKelvaneAction::Version) {
    Print(Out, KelvaneVersion());
    return keOk;
  }
  TRunTally Tally(Prompts);
  TRunReport Report;
  const int Result = RunKelvaneOpened(O, OwnExecutable, Tally, Report, Out, Err);
  // A program that ran ends the run with its code; the report keeps the extraction's apart.
  if (!Report.ProgramRan) Report.ExitCode = Result;
  WriteReport(O, Tally, Report, Err);
  return Result;
}

}  // namespace arkwell
