// TForm1: the archiver's stored settings, FormCreate, the folder chooser, the extract and exit
// buttons, and the error box for exceptions that leave a handler.
#include "stub/umain.h"

#include <exception>

#include "engine/archiver/scoped_value.h"
#include "engine/archiver/stored_archiver_settings.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/exceptions.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "stub/run_tally.h"
#include "stub/setup_run.h"
#include "stub/sfx_settings.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "engine/core/prompts.h"

namespace arkwell {

namespace {

// Read-only, others may read and write: the running program's own file stays usable.
constexpr uint16_t ReadDenyNone = 0x40;

// The archiver asks through Tally for one run, then through Restore again (nullptr: the
// default prompts).
class TPromptsScope {
 public:
  TPromptsScope(TArkwell& Archiver, TAWPrompts& Tally, TAWPrompts* Restore)
      : FArchiver(Archiver), FRestore(Restore) {
    FArchiver.SetPrompts(&Tally);
  }
  ~TPromptsScope() { FArchiver.SetPrompts(FRestore); }
  TPromptsScope(const TPromptsScope&) = delete;
  TPromptsScope& operator=(const TPromptsScope&) = delete;

 private:
  TArkwell& FArchiver;
  TAWPrompts* FRestore;
};

using TScopedPointer = TScopedValue<TRunTally*>;

// Ends the view's busy state on every exit from the extract handler, exceptions included.
class TExtractionScope {
 public:
  TExtractionScope(TForm1View& View, bool& Flag) : FView(View), FFlag(Flag) {
    FFlag = true;
    FView.ExtractionStarted();
  }
  ~TExtractionScope() {
    FFlag = false;
    FView.ExtractionEnded();
  }
  TExtractionScope(const TExtractionScope&) = delete;
  TExtractionScope& operator=(const TExtractionScope&) = delete;

 private:
  TForm1View& FView;
  bool& FFlag;
};

}  // namespace

TForm1::TForm1(TForm1View& View, AWString ExecutableFile)
    : FView(View), FExecutableFile(std::move(ExecutableFile)), FArchiver(new TArkwell) {
  TArkwell& A = *FArchiver;
  ApplyStoredArchiverSettings(A);

  // Progress reaches the window so that it repaints, shows the current entry and can be
  // cancelled; the questions stay the engine's own.
  A.OnFileProgress = [this](TAWBaseArchiver&, const AWString& FileName, double,
                            TAWProcessOperation, TAWProgressPhase Phase, bool& Cancel) {
    FileProgress(FileName, Phase, Cancel);
  };
  A.OnOverallProgress = [this](TAWBaseArchiver&, double Progress, TAWProcessOperation,
                               TAWProgressPhase, bool& Cancel) {
    OverallProgress(Progress, Cancel);
  };
}

void TForm1::FormCreate() {
  const AWString Folder = IncludeTrailingPathDelimiter(ExtractFilePath(FExecutableFile));
  FView.SetSkinFolder(IncludeTrailingPathDelimiter(Folder + u"Skins"));
  FView.SetPathText(Folder);
  // Wrong settings are reported when the extraction opens the archive.
  std::string Why;
  FSetup = ReadStoredSetup(FExecutableFile, Why);
  if (!FSetup) return;
  if (!FSetup->Title.empty()) FView.SetCaption(Utf8ToUtf16(FSetup->Title));
  if (FSetup->TempDestination) {
    // The private folder is made under this one when the extraction starts.
    FOfferedTemp = KnownFolders().Temp;
    FView.SetPathText(FOfferedTemp);
  } else if (std::optional<TRunDestination> D = SetupDestination(*FSetup, FExecutableFile, false, Why);
             D && !D->Folder.empty()) {
    FView.SetPathText(D->Folder);
  }
  if (FSetup->Overwrite == TSetupOverwrite::soAlways) FView.SetOverwriteChecked(true);
}

bool TForm1::Introduce() {
  if (!FSetup) return true;
  if (!FSetup->Message.empty() && !FView.AskYesNo(Utf8ToUtf16(FSetup->Message))) {
    FExitCode = keDeclined;
    return false;
  }
  std::string Why;
  std::string License = FSetup->LicenseText;
  if (License.empty() && (!FSetup->LicenseEntry.empty() || !FSetup->LicenseFile.empty())) {
    TArkwell& A = *FArchiver;
    A.SetFileName(FExecutableFile);
    ApplyStoredSettings(FExecutableFile, A);
    try {
      A.OpenArchive(ReadDenyNone);
      License = SetupLicenseText(*FSetup, A, Why);
    } catch (const Exception& E) {
      Why = Utf16ToUtf8(E.Message());
    }
    A.CloseArchive();
    // Without its license nothing may be installed.
    if (License.empty()) {
      A.Prompts().ShowError(StubApplicationTitle, Utf8ToUtf16(Why));
      FExitCode = keOtherError;
      return false;
    }
  }
  if (!License.empty() && !FView.ShowLicense(Utf8ToUtf16(License))) {
    FExitCode = keDeclined;
    return false;
  }
  return true;
}

void TForm1::bnSelectDestPathClick() {
  if (std::optional<AWString> Folder = FView.SelectFolder(SelectDestPathTitle))
    FView.SetPathText(*Folder);
}

void TForm1::bnExtractClick() {
  // A run that cannot start says why in the error box and keeps the window open; the status
  // it leaves is the program's unless a later press ends otherwise.
  FExitCode = keCannotOpen;
  Extract();
}

void TForm1::Extract() {
  bAll = false;
  const bool Never = FSetup && FSetup->Overwrite == TSetupOverwrite::soNever;
  FArchiver->Options().SetOverwriteMode(FView.OverwriteChecked() ? omAlways : Never ? omNever : omPrompt);
  FArchiver->SetFileName(FExecutableFile);
  AWString Dest = FView.PathText();
  AWString Temp;  // this run's private folder, removed at its end
  if (FSetup && FSetup->TempDestination && !FOfferedTemp.empty() && Dest == FOfferedTemp) {
    AWString Why;
    std::optional<AWString> Made = MakePrivateFolder(u"sfx-", !FSetup->Run.empty(), Why);
    if (!Made) throw Exception(u"No temporary folder could be made: " + Why);
    Dest = Temp = *Made;
  }
  struct TRemoveTemp {
    const AWString& Folder;
    ~TRemoveTemp() {
      if (!Folder.empty()) RemoveTree(Folder);
    }
  } RemoveTemp{Temp};
  FArchiver->SetBaseDir(Dest);
  // The tally stands between the engine and whichever prompts the archiver has, for this run.
  TAWPrompts& Asked = FArchiver->Prompts();
  TRunTally Tally(Asked);
  TPromptsScope Prompts(*FArchiver, Tally, &Asked == &DefaultPrompts() ? nullptr : &Asked);
  TScopedPointer Running(FTally, &Tally);
  {
    FCancelRequested = false;
    FCurrentEntry.clear();
    FLastOverall = 0;
    TExtractionScope Scope(FView, FExtracting);
    // The settings its builder stored (how names are decoded) apply before the names are read.
    if (const std::string Why = ApplyStoredSettings(FExecutableFile, *FArchiver); !Why.empty())
      throw EAWException(NativeNotAnArchive, FArchiver.get(), Utf8ToUtf16(Why));
    FArchiver->OpenArchive(ReadDenyNone);
    // The program's own archive missing or cut short: entries rebuilt from the program's code
    // or from half a download would only be noise.
    if (!FArchiver->DirManager() || FArchiver->DirManager()->Recovered) {
      FArchiver->CloseArchive();
      throw EAWException(NativeNotAnArchive, FArchiver.get(), u"No complete archive is appended to this program (an incomplete download?).");
    }
    // An installer refuses a full disk before it writes anything; the window stays open for
    // another folder.
    if (FSetup) {
      const TPreflight Plan = PlanExtraction(*FArchiver, Dest);
      if (!Plan.Fits()) {
        FArchiver->CloseArchive();
        throw Exception(u"Not enough room: " + SpaceShortText(Plan, Dest));
      }
    }
    FExitCode = keOtherError;
    if (!FArchiver->DirManager()->Damage.empty()) Tally.SetDamaged(FArchiver->DirManager()->Damage);
    FArchiver->ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  }
  FArchiver->CloseArchive();
  if (FCancelRequested) Tally.SetCancelled();
  FExitCode = Tally.ExitCode();
  AWString Summary = Tally.Summary();
  if (FSetup && !FSetup->Run.empty()) {
    const AWString Program = Utf8ToUtf16(FSetup->Run[0]);
    if (FExitCode != keOk) {
      Summary += Program + u" was not run: not every file was extracted.\n";
    } else {
      FView.HideWindow();
      const TRunResult Ran = RunSetupProgram(*FSetup, Dest, FExecutableFile);
      if (Ran.Started) {
        FExitCode = Ran.ExitCode;
        Summary += Program + u" ended with exit code " + Utf8ToUtf16(std::to_string(Ran.ExitCode)) + u".\n";
      } else {
        FExitCode = keOtherError;
        Summary += Program + u" could not be started: " + Ran.Error + u"\n";
      }
    }
  }
  FView.ShowSummary(Summary, FExitCode != keOk);
  if (FSetup && FSetup->ShowFolder && Temp.empty() && Tally.ExitCode() == keOk) FView.ShowFolder(Dest);
  FView.Close();
}

void TForm1::bnExitClick() {
  if (FExtracting) {
    RequestCancel();
    return;
  }
  FView.Close();
}

void TForm1::Run(void (TForm1::*Handler)()) {
  try {
    (this->*Handler)();
  } catch (const Exception& E) {
    FArchiver->Prompts().ShowError(StubApplicationTitle, E.Message());
  } catch (const std::exception& E) {
    FArchiver->Prompts().ShowError(StubApplicationTitle, Utf8ToUtf16(E.what()));
  }
}

void TForm1::FileProgress(const AWString& FileName, TAWProgressPhase Phase, bool& Cancel) {
  if (Phase == ppStart) {
    if (FTally) FTally->EntryStarted(FileName);
    FCurrentEntry = FileName;
    FView.ShowProgress(FCurrentEntry, FLastOverall);
  }
  if (Phase == ppEnd && FTally) {
    // A cancel seen during the entry removed its file.
    if (FCancelRequested) FTally->SetCancelled();
    FTally->EntryEnded();
  }
  Cancel = FCancelRequested;
}

void TForm1::OverallProgress(double Progress, bool& Cancel) {
  FLastOverall = Progress;
  FView.ShowProgress(FCurrentEntry, Progress);
  Cancel = FCancelRequested;
}

}  // namespace arkwell
