// The builder window's handlers: initial texts, browsing for the archive and the stub, and
// building the self-extracting file with the archiver.
#include "builder/main_unit.h"

#include <exception>
#include <iterator>
#include <string_view>

#include "builder/sfx_inputs.h"
#include "builder/stub_targets.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unix_mode.h"

namespace arkwell {

const AWString TfmMain::Caption = u"MakeSFX Vostrel";
const AWString TfmMain::Label1Caption = u"Elige un  archivo";
const AWString TfmMain::Label2Caption = u"Kelvane file ";
const AWString TfmMain::BrowseCaption = u"Explorar...";
const AWString TfmMain::MakeSFXCaption = u"Hacer SFX";
const AWString TfmMain::ExitCaption = u"Salir";
const AWString TfmMain::CopyingCaption = u"Copiando el archivo... %d %%";
const AWString TfmMain::CheckingCaption = u"Verificando el archivo SFX...";

namespace {

#ifdef _WIN32
const char16_t* const ApplicationFilter = u"Application files (*.EXE)|*.EXE";
const char16_t* const StubDefaultExt = u".EXE";
#else
// Programs carry no extension here, so the stub and the target are listed whatever their name.
const char16_t* const ApplicationFilter = u"Application files (*)|*";
const char16_t* const StubDefaultExt = u"";
#endif

constexpr uint32_t OpenOptions = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
constexpr uint32_t SaveOptions = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;

}  // namespace

const char* DefaultStubTarget() {
#ifdef _WIN32
  return "windows";
#else
  return "linux";
#endif
}

AWString DefaultStubFileName(const AWString& ProgramFolder) {
#ifdef _WIN32
  (void)ProgramFolder;
  return u"Kelvane.exe";
#else
  return StubFileForTarget(ProgramFolder, *FindStubTarget("linux"));
#endif
}

void BuildSelfExtractor(TArkwell& Archiver, const AWString& Target) {
  Archiver.MakeSFX(Target);
#ifndef _WIN32
  // A self-extracting file that cannot be started would be of no use. (Windows files carry
  // no permission bits: any file named .exe runs.)
  if (!FileSetUnixMode(Target, 0777))
    throw Exception(u"Cannot make \"" + Target + u"\" executable");
#endif
}

void AttachBuildProgress(TArkwell& Archiver, std::function<void(const TBuildProgress&)> Show) {
  Archiver.OnFileProgress = [Show = std::move(Show), Last = -1](TAWBaseArchiver& A, const AWString&, double Progress,
                                                                 TAWProcessOperation Operation,
                                                                 TAWProgressPhase Phase, bool&) mutable {
    if (Operation != poMakeSFX || A.Context().FProgressMax < BuildProgressThreshold) return;
    if (Phase == ppStart) Last = -1;
    if (Phase == ppProcess && static_cast<int>(Progress) != Last) {
      Last = static_cast<int>(Progress);
      Show({Last, false});
    } else if (Phase == ppEnd) {
      // The copy is done; MakeSFX now moves the offsets and reads the result back.
      Show({100, true});
    }
  };
}

AWString SuccessMessage(const AWString& Target) {
  return u"SFX archivo " + ExtractFileName(Target) + u" creado exitosamente.";
}

TfmMain::TfmMain(TfmMainView& View, const AWString& ProgramFile) : View(View) {
  FProgramFolder = ExtractFilePath(ProgramFile);
  const AWString Name = ExtractFileName(ProgramFile);
  FApplicationTitle = Name.substr(0, Name.size() - ExtractFileExt(Name).size());

  OpenDialog.Kind = TFileDialogKind::Open;
  OpenDialog.Title = u"Elegir un archivo ...";
  OpenDialog.Filter = u"ZIP archives (*.ZIP)|*.ZIP";
  OpenDialog.DefaultExt = u".ZIP";
  OpenDialog.Options = OpenOptions;

  OpenDialog1.Kind = TFileDialogKind::Open;
  OpenDialog1.Title = u"Elige SFX stub file ...";
  OpenDialog1.Filter = ApplicationFilter;
  OpenDialog1.DefaultExt = StubDefaultExt;
  OpenDialog1.Options = OpenOptions;

  SaveDialog1.Kind = TFileDialogKind::Save;
  SaveDialog1.Title = u"Guarda archivo SFX ";
  SaveDialog1.Filter = ApplicationFilter;
  SaveDialog1.DefaultExt = u".FXC";
  SaveDialog1.Options = SaveOptions;

  ApplyStoredArchiverSettings(Archiver);
}

void TfmMain::FormCreate() {
  FSkinDirectory = FProgramFolder + u"Skins" + AWString(1, PathDelim);
  View.SetArcNameText(u"Origen.zip");
  OpenDialog1.FileName = DefaultStubFileName(FProgramFolder);
  View.SetStubNameText(OpenDialog1.FileName);
  std::vector<AWString> Targets;
  int Selected = -1;
  for (const TStubTarget& T : StubTargets) {
    if (std::string_view(T.Name) == DefaultStubTarget()) Selected = static_cast<int>(Targets.size());
    Targets.push_back(Utf8ToUtf16(T.Name));
  }
  View.SetTargetItems(Targets, Selected);
  SaveDialog1.InitialDir = FProgramFolder;
}

void TfmMain::cbTargetChange() {
  const int I = View.TargetIndex();
  if (I < 0 || I >= static_cast<int>(std::size(StubTargets))) return;
  FListTarget = &StubTargets[I];
  FListStub = StubFileForTarget(FProgramFolder, *FListTarget);
  OpenDialog1.FileName = FListStub;
  View.SetStubNameText(FListStub);
}

void TfmMain::ChooseInto(TFileDialog& Dialog, bool ForArchive) {
  const AWString Current = ForArchive ? View.ArcNameText() : View.StubNameText();
  Dialog.InitialDir = ExtractFilePath(Current);
  if (Dialog.InitialDir.empty()) Dialog.InitialDir = FProgramFolder;
  if (!View.Execute(Dialog)) return;
  if (ForArchive) {
    View.SetArcNameText(Dialog.FileName);
  } else {
    View.SetStubNameText(Dialog.FileName);
    FListTarget = nullptr;
  }
}

void TfmMain::bnChooseArchiveClick() { ChooseInto(OpenDialog, true); }

void TfmMain::bnChooseStubClick() { ChooseInto(OpenDialog1, false); }

void TfmMain::bnMakeSFXClick() {
  Archiver.SetFileName(View.ArcNameText());
  Archiver.SetKelvane(View.StubNameText());
  // Inputs that cannot make a self-extracting file are refused before anything is asked, so no
  // one picks a target only to hear that the archive or the stub was wrong.
  CheckSFXInputs(Archiver.FileName(), Archiver.Kelvane());
  // The stub a choice in the list put in the field must be that target's, of this version; a
  // file chosen with the button or typed is taken as it is.
  if (FListTarget != nullptr && Archiver.Kelvane() == FListStub) CheckStubTarget(FListStub, *FListTarget);
  if (!View.Execute(SaveDialog1)) return;
  // The next save starts where this one ended, as the platform's dialog does.
  SaveDialog1.InitialDir = ExtractFilePath(SaveDialog1.FileName);
  AttachBuildProgress(Archiver, [this](const TBuildProgress& P) {
    View.ShowProgress(P.Checking ? CheckingCaption : Format(CopyingCaption, {static_cast<int64_t>(P.Percent)}),
                      P.Percent);
  });
  {
    // The buttons come back before any box is shown, whether the build worked or not.
    struct THideProgress {
      TfmMainView& View;
      ~THideProgress() { View.HideProgress(); }
    } Hide{View};
    BuildSelfExtractor(Archiver, SaveDialog1.FileName);
  }
  View.ShowMessage(FApplicationTitle, SuccessMessage(SaveDialog1.FileName));
}

void TfmMain::bnExitClick() { View.Close(); }

bool TfmMain::HandleEvent(const std::function<void()>& Handler) {
  try {
    Handler();
    return true;
  } catch (const Exception& E) {
    View.ShowError(FApplicationTitle, E.Message());
  } catch (const std::exception& E) {
    View.ShowError(FApplicationTitle, Utf8ToUtf16(E.what()));
  }
  return false;
}

}  // namespace arkwell
