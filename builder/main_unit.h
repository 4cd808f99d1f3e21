// TfmMain, the builder's main window as logic: its controls' texts, its dialogs, its archiver
// and every handler, driven through TfmMainView so that any toolkit (or a test's fake) can
// show it. Nothing here includes a toolkit or system header.
#pragma once

#include <functional>
#include <vector>

#include "builder/file_dialog.h"
#include "builder/stub_targets.h"
#include "engine/archiver/arkwell.h"
#include "engine/archiver/stored_archiver_settings.h"
#include "platform/aw_types.h"

namespace arkwell {

// What the window logic needs from a view. All calls are modal and on the GUI thread.
class TfmMainView {
 public:
  virtual ~TfmMainView() = default;
  virtual AWString ArcNameText() const = 0;
  virtual void SetArcNameText(const AWString& Text) = 0;
  virtual AWString StubNameText() const = 0;
  virtual void SetStubNameText(const AWString& Text) = 0;
  // The target list beside the stub field: its items, the selected one (-1 for none).
  virtual void SetTargetItems(const std::vector<AWString>& Items, int Selected) = 0;
  virtual int TargetIndex() const = 0;
  // Shows Dialog; on confirmation stores the chosen full path in Dialog.FileName and returns
  // true. Cancel changes nothing and returns false.
  virtual bool Execute(TFileDialog& Dialog) = 0;
  // An information box with Title.
  virtual void ShowMessage(const AWString& Title, const AWString& Text) = 0;
  // The application's error box for an exception that left a handler.
  virtual void ShowError(const AWString& Title, const AWString& Message) = 0;
  // Shows how far a long build has come (Percent 0..100) with Text, in place of the buttons,
  // and lets the window repaint; HideProgress brings the buttons back.
  virtual void ShowProgress(const AWString& Text, int Percent) = 0;
  virtual void HideProgress() = 0;
  // Closes the main window, which ends the program.
  virtual void Close() = 0;
};

class TfmMain {
 public:
  // ProgramFile is the full path of the running executable; the skin folder, the stub's
  // default and the dialogs' fallback folder are taken beside it.
  TfmMain(TfmMainView& View, const AWString& ProgramFile);

  // The fixed layout, for views: client size and each control's left, top, width, height
  // in pixels at 96 dots per inch. The window is 481 wide, and 122 more for the target list
  // at the right of the stub row.
  static constexpr int ClientWidth = 603;
  static constexpr int ClientHeight = 126;
  struct TBounds {
    int Left, Top, Width, Height;
  };
  static constexpr TBounds Label1Bounds{8, 22, 79, 13};
  static constexpr TBounds Label2Bounds{8, 54, 59, 13};
  static constexpr TBounds ArcNameBounds{115, 18, 265, 21};
  static constexpr TBounds bnChooseArchiveBounds{392, 16, 75, 25};
  static constexpr TBounds StubNameBounds{115, 50, 265, 21};
  static constexpr TBounds bnChooseStubBounds{392, 48, 75, 25};
  static constexpr TBounds cbTargetBounds{475, 50, 120, 21};
  static constexpr TBounds bnMakeSFXBounds{291, 93, 89, 25};
  static constexpr TBounds bnExitBounds{115, 93, 89, 25};

  static const AWString Caption;
  static const AWString Label1Caption;
  static const AWString Label2Caption;
  static const AWString BrowseCaption;
  static const AWString MakeSFXCaption;
  static const AWString ExitCaption;
  static const AWString CopyingCaption;   // "%d" is the share copied
  static const AWString CheckingCaption;
  // Where the progress shows while a build runs: the row of the buttons.
  static constexpr TBounds ProgressBounds{115, 93, 265, 25};

  // The title of message and error boxes: the program file's name without its extension,
  // as no application title is set.
  const AWString& ApplicationTitle() const { return FApplicationTitle; }
  // The folder that holds the program, with a trailing delimiter.
  const AWString& ProgramFolder() const { return FProgramFolder; }
  // "Skins" beside the program, with a trailing delimiter; set by FormCreate.
  const AWString& SkinDirectory() const { return FSkinDirectory; }

  // Handlers.
  void FormCreate();
  void bnChooseArchiveClick();
  void bnChooseStubClick();
  // A target chosen in the list: the stub field names that target's stub (docs/stubs.md).
  void cbTargetChange();
  void bnMakeSFXClick();
  void bnExitClick();

  // Runs Handler as the application's message loop does: an exception that leaves it is shown
  // in the error box and the window stays as it is. Returns false when one was shown.
  bool HandleEvent(const std::function<void()>& Handler);

  TFileDialog OpenDialog;   // the archive
  TFileDialog OpenDialog1;  // the stub
  TFileDialog SaveDialog1;  // the target
  TArkwell Archiver;

 private:
  void ChooseInto(TFileDialog& Dialog, bool ForArchive);

  TfmMainView& View;
  AWString FProgramFolder;
  AWString FApplicationTitle;
  AWString FSkinDirectory;
  // The target last chosen in the list and the stub file it put in the field.
  const TStubTarget* FListTarget = nullptr;
  AWString FListStub;
};

// The target the window's list starts with: linux on Linux, windows on Windows.
const char* DefaultStubTarget();

// The stub a new window starts with: on Linux the stub for Linux beside the builder or in the
// installed stub folder (see StubFileForTarget); on Windows Kelvane.exe.
AWString DefaultStubFileName(const AWString& ProgramFolder);

// Builds Target from the archiver's FileName and Kelvane and lets it run as a program (on
// systems with permission bits: executable for everyone the umask allows).
void BuildSelfExtractor(TArkwell& Archiver, const AWString& Target);

// How far a build has come: the share of the archive copied, then the check of the result.
struct TBuildProgress {
  int Percent = 0;
  bool Checking = false;
};

// Archives of at least this size show their progress; smaller ones are built before it could
// be seen.
constexpr int64_t BuildProgressThreshold = 16 * 1048576;

// Routes MakeSFX's progress events to Show, for archives of BuildProgressThreshold bytes or
// more: once per whole percent while copying, then once when the check of the result starts.
void AttachBuildProgress(TArkwell& Archiver, std::function<void(const TBuildProgress&)> Show);

// "SFX archivo <name> creado exitosamente." for the file-name part of Target.
AWString SuccessMessage(const AWString& Target);

}  // namespace arkwell
