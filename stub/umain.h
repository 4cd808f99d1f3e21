// uMain: TForm1, the stub window's logic. It owns the archiver, reads and writes the window
// through TForm1View and runs the four handlers. Toolkit-free, so the same logic serves the
// FLTK view, the terminal and the tests.
#pragma once

#include <memory>
#include <optional>

#include "engine/archiver/sfx_setup.h"

#include "engine/archiver/arkwell.h"
#include "stub/command_line.h"
#include "stub/form1_view.h"

namespace arkwell {

// The application title: task bar text and the caption of the error boxes.
inline constexpr char16_t StubApplicationTitle[] = u"Vostrel";
// The window caption: "Self+File eXtractable" followed by the product name.
inline constexpr char16_t Form1Caption[] = u"Self+File eXtractable - Vostrel";
inline constexpr char16_t SelectDestPathTitle[] = u"Seleccionar folder destino ...";

class TRunTally;

class TForm1 {
 public:
  // ExecutableFile is the program's own executable: the archive, and the default destination's
  // folder.
  TForm1(TForm1View& View, AWString ExecutableFile);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  TArkwell& Archiver() { return *FArchiver; }
  const AWString& ExecutableFile() const { return FExecutableFile; }

  void FormCreate();
  // The message and the license stored with the file, before the window shows; false when
  // one was declined (the program then ends with keDeclined, nothing written).
  bool Introduce();
  void bnSelectDestPathClick();
  void bnExtractClick();
  void bnExitClick();

  // Runs a handler as the application's message loop does: an exception that leaves it is
  // shown in an error box captioned with the application title, and the window stays open.
  void Run(void (TForm1::*Handler)());

  // The user closed the window or pressed Esc during an extraction: the run stops after the
  // current data block, and the current entry's file is removed.
  void RequestCancel() { FCancelRequested = true; }
  bool Extracting() const { return FExtracting; }

  // The program's exit status after the last extract press, as the command line's codes
  // (keOk before any).
  int ExitCode() const { return FExitCode; }

  // The yes-to-all flag of the Spanish overwrite question; reset by each extract press.
  bool bAll = false;

 private:
  void FileProgress(const AWString& FileName, TAWProgressPhase Phase, bool& Cancel);
  void OverallProgress(double Progress, bool& Cancel);
  void Extract();

  TForm1View& FView;
  AWString FExecutableFile;
  std::unique_ptr<TArkwell> FArchiver;
  AWString FCurrentEntry;
  double FLastOverall = 0;
  bool FCancelRequested = false;
  bool FExtracting = false;
  TRunTally* FTally = nullptr;
  int FExitCode = keOk;
  // The settings stored with the file, and the temporary folder's place the window offers.
  std::optional<TSFXSetup> FSetup;
  AWString FOfferedTemp;
};

}  // namespace arkwell
