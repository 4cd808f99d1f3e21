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
#include "stub/run_tally.h"
#include "stub/sfx_settings.h"
#include "platform/terminal_text.h"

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

  std::string PasswordError;
  std::optional<AWByteString> Password = ReadKelvanePassword(O, PasswordError);
  if (!PasswordError.empty()) {
    Print(Err, "kelvane: password: " + PasswordError + "\n");
    return keBadUsage;
  }

  const AWString ArchiveFile = ExpandFileName(O.Archive.empty() ? OwnExecutable : O.Archive);
  TRunTally Tally(Prompts);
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
  // How its names are decoded, when its builder stored that; --names wins.
  if (const std::string Why = ApplyStoredSettings(ArchiveFile, A, O.NamesGiven); !Why.empty()) {
    Print(Err, "kelvane: cannot open " + Shown + ": " + Why + "\n");
    return keCannotOpen;
  }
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
        AWString Dest = O.DestGiven ? O.DestDir : ExtractFilePath(ArchiveFile);
        // An unusable destination is one error, said once, not one per entry.
        if (std::string Why = UnusableDestination(Dest); !Why.empty()) {
          Print(Err, "kelvane: cannot extract into " + ShownName(Dest) + ": " + Why + "\n");
          return keOtherError;
        }
        A.SetBaseDir(Dest);
        A.Options().SetOverwriteMode(O.OverwriteMode);
        A.OnFileProgress = [&](TAWBaseArchiver&, const AWString& Name, double,
                               TAWProcessOperation, TAWProgressPhase Phase, bool&) {
          if (Phase == ppStart) Tally.EntryStarted(Name);
          if (Phase == ppEnd) Tally.EntryEnded();
          if (Phase == ppStart && !O.Quiet) Print(Out, "  extracting: " + ShownName(Name) + "\n");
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
  return Tally.ExitCode();
}

}  // namespace arkwell
