// The builder window's logic with a fake view: initial texts, browsing, building, the boxes
// it shows and the window surviving a failed build.
#include "builder/main_unit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "builder/stub_targets.h"
#include "engine/archiver/arkwell.h"
#include "engine/core/version.h"
#include "fake_main_view.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/stub_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace arkwell::test {
namespace {

AWString TestData(const char16_t* Name) { return Utf8ToUtf16(ARKWELL_TEST_DATA "/") + Name; }

// A window whose program lives in a temporary folder.
struct TWindow {
  TTempDir Tmp;
  TFakeMainView View;
  TfmMain Main{View, Tmp.File(u"vostrel")};
  TWindow() { Main.FormCreate(); }
  // Clicks through the message loop, as the toolkit's view does.
  void Click(void (TfmMain::*Handler)()) {
    Main.HandleEvent([&] { (Main.*Handler)(); });
  }
};

TEST(BuilderWindow, FormCreateSetsInitialTexts) {
  TWindow W;
  EXPECT_EQ(W.View.Arc, u"Origen.zip");
#ifdef _WIN32
  EXPECT_EQ(W.View.Stub, u"Kelvane.exe");
#else
  EXPECT_EQ(W.View.Stub, W.Tmp.File(u"kelvane"));
#endif
  EXPECT_EQ(W.Main.OpenDialog1.FileName, W.View.Stub);
  EXPECT_EQ(W.Main.OpenDialog.FileName, u"");
  EXPECT_EQ(W.Main.SaveDialog1.InitialDir, W.Tmp.Path());
  EXPECT_EQ(W.Main.SkinDirectory(), W.Tmp.Path() + u"Skins" + AWString(1, PathDelim));
  EXPECT_EQ(W.Main.ApplicationTitle(), u"vostrel");
  EXPECT_EQ(W.Main.Archiver.Name(), u"Archiver");
  EXPECT_EQ(W.Main.Archiver.SpanningMode(), smNone);
  EXPECT_TRUE(W.Main.Archiver.Options().OEMFileNames());
}

TEST(BuilderWindow, DialogsAreSetUpAsTheWindowStoresThem) {
  TWindow W;
  EXPECT_EQ(W.Main.OpenDialog.Title, u"Elegir un archivo ...");
  EXPECT_EQ(W.Main.OpenDialog.Filter, u"ZIP archives (*.ZIP)|*.ZIP");
  EXPECT_EQ(W.Main.OpenDialog.DefaultExt, u".ZIP");
  EXPECT_EQ(W.Main.OpenDialog1.Title, u"Elige SFX stub file ...");
  EXPECT_EQ(W.Main.SaveDialog1.Title, u"Guarda archivo SFX ");
  EXPECT_EQ(W.Main.SaveDialog1.DefaultExt, u".FXC");
  EXPECT_EQ(W.Main.SaveDialog1.Kind, TFileDialogKind::Save);
  EXPECT_TRUE(W.Main.SaveDialog1.Options & ofOverwritePrompt);
  EXPECT_TRUE(W.Main.OpenDialog.Options & ofFileMustExist);
  EXPECT_TRUE(W.Main.OpenDialog1.Options & ofFileMustExist);
  EXPECT_FALSE(W.Main.SaveDialog1.Options & ofFileMustExist);
}

TEST(BuilderWindow, ApplicationTitleIsTheProgramNameWithoutExtension) {
  TFakeMainView View;
  EXPECT_EQ(TfmMain(View, u"/opt/tools/Vostrel.exe").ApplicationTitle(), u"Vostrel");
  EXPECT_EQ(TfmMain(View, u"/opt/tools/vostrel").ApplicationTitle(), u"vostrel");
}

// Where each browse dialog starts, for what its edit holds.
TEST(BuilderWindow, BrowseDialogsStartInTheEditsFolderElseTheProgramsFolder) {
  struct TCase {
    const char* What;
    bool Archive;
    AWString EditText;
    bool UseTmpSub;  // the edit names a file in a subfolder of the temporary folder
  };
  const TCase Cases[] = {
      {"bare archive name", true, u"Origen.zip", false},
      {"empty archive edit", true, u"", false},
      {"archive with folder", true, u"a.zip", true},
      {"bare stub name", false, u"Kelvane.exe", false},
      {"stub with folder", false, u"stub", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TWindow W;
    const AWString Sub = W.Tmp.File(u"in") + AWString(1, PathDelim);
    const AWString Text = C.UseTmpSub ? Sub + C.EditText : C.EditText;
    (C.Archive ? W.View.Arc : W.View.Stub) = Text;
    W.Click(C.Archive ? &TfmMain::bnChooseArchiveClick : &TfmMain::bnChooseStubClick);
    ASSERT_EQ(W.View.Shown.size(), 1u);
    EXPECT_EQ(W.View.Shown[0].InitialDir, C.UseTmpSub ? Sub : W.Tmp.Path());
    EXPECT_EQ(W.View.Shown[0].Title,
              C.Archive ? u"Elegir un archivo ..." : u"Elige SFX stub file ...");
    // Cancelled: the edit keeps its text.
    EXPECT_EQ(C.Archive ? W.View.Arc : W.View.Stub, Text);
    EXPECT_TRUE(W.View.Errors.empty());
  }
}

TEST(BuilderWindow, ConfirmedBrowseFillsTheEditAndTheStubDialogKeepsItsPick) {
  TWindow W;
  const AWString StubBefore = W.View.Stub;
  W.View.Choose = W.Tmp.File(u"archive.zip");
  W.Click(&TfmMain::bnChooseArchiveClick);
  EXPECT_EQ(W.View.Arc, W.Tmp.File(u"archive.zip"));
  EXPECT_EQ(W.View.Stub, StubBefore);

  // The stub dialog is shown with its preset name, then remembers the pick.
  W.View.Choose = W.Tmp.File(u"other-stub");
  W.Click(&TfmMain::bnChooseStubClick);
  ASSERT_EQ(W.View.Shown.size(), 2u);
  EXPECT_EQ(W.View.Shown[1].FileName, StubBefore);
  EXPECT_EQ(W.View.Stub, W.Tmp.File(u"other-stub"));
  EXPECT_EQ(W.Main.OpenDialog1.FileName, W.Tmp.File(u"other-stub"));
}

TEST(BuilderWindow, CancellingTheSaveDialogBuildsNothingAndShowsNothing) {
  TWindow W;
  WriteFileBytes(W.Tmp.File(u"kelvane"), StubImage(100));
  W.View.Arc = TestData(u"plain.zip");
  W.View.Stub = W.Tmp.File(u"kelvane");
  W.Click(&TfmMain::bnMakeSFXClick);
  ASSERT_EQ(W.View.Shown.size(), 1u);
  EXPECT_EQ(W.View.Shown[0].Title, u"Guarda archivo SFX ");
  EXPECT_EQ(W.View.Shown[0].InitialDir, W.Tmp.Path());
  EXPECT_TRUE(W.View.Messages.empty());
  EXPECT_TRUE(W.View.Errors.empty());
  // The edits went to the archiver before the dialog, whatever the answer.
  EXPECT_EQ(W.Main.Archiver.FileName(), TestData(u"plain.zip"));
  EXPECT_EQ(W.Main.Archiver.Kelvane(), W.Tmp.File(u"kelvane"));
  // The folder still holds the stub alone: nothing was written.
  size_t Files = 0;
  for (const auto& E : std::filesystem::directory_iterator(W.Tmp.FileUtf8(""))) {
    (void)E;
    ++Files;
  }
  EXPECT_EQ(Files, 1u);
}

TEST(BuilderWindow, BuildWritesStubThenArchiveAndReportsTheFileName) {
  TWindow W;
  const std::string Stub = StubImage(4000, '\x90');
  WriteFileBytes(W.Tmp.File(u"kelvane"), Stub);
  W.View.Arc = TestData(u"plain.zip");
  W.View.Stub = W.Tmp.File(u"kelvane");
  W.View.Choose = W.Tmp.File(u"setup.exe");
  W.Click(&TfmMain::bnMakeSFXClick);

  ASSERT_TRUE(W.View.Errors.empty()) << Utf16ToUtf8(W.View.Errors[0].Text);
  ASSERT_EQ(W.View.Messages.size(), 1u);
  EXPECT_EQ(W.View.Messages[0].Title, u"vostrel");
  EXPECT_EQ(W.View.Messages[0].Text, u"SFX archivo setup.exe creado exitosamente.");
  const std::string Built = ReadFileBytes(W.Tmp.File(u"setup.exe"));
  const std::string Zip = ReadFileBytes(TestData(u"plain.zip"));
  ASSERT_EQ(Built.size(), Stub.size() + Zip.size());
  EXPECT_EQ(Built.substr(0, Stub.size()), Stub);
#ifndef _WIN32
  // Built to be started: the owner may run it.
  const auto Perms = std::filesystem::status(W.Tmp.FileUtf8("setup.exe")).permissions();
  EXPECT_NE(Perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
#endif

  // The result opens as an archive with the source's entries.
  TArkwell Source, Result;
  Source.SetFileName(TestData(u"plain.zip"));
  Source.OpenArchive(0x40);
  Result.SetFileName(W.Tmp.File(u"setup.exe"));
  Result.OpenArchive(0x40);
  EXPECT_EQ(Result.FileCount(), Source.FileCount());
  EXPECT_FALSE(W.Main.Archiver.Active());

  // The next save dialog starts in the folder of this one's choice.
  W.View.Choose.clear();
  W.Click(&TfmMain::bnMakeSFXClick);
  EXPECT_EQ(W.View.Shown.back().InitialDir, W.Tmp.Path());
}

// The target list beside the stub field: it starts on this system's stub, a choice puts that
// target's stub (beside the program or in the installed stub folder) in the field, and a build
// from it is refused unless the stub names that target and this version. A stub chosen with
// the button is taken as it is.
TEST(BuilderWindow, TargetListPicksAndChecksTheStub) {
  TTempDir Tmp;
  const AWString Bin = Tmp.File(u"bïn/");
  std::filesystem::create_directories(std::filesystem::path(Bin));
  TFakeMainView View;
  TfmMain Main(View, Bin + u"vostrel");
  Main.FormCreate();
  auto Click = [&](void (TfmMain::*Handler)()) { Main.HandleEvent([&] { (Main.*Handler)(); }); };
  ASSERT_EQ(View.Targets.size(), std::size(StubTargets));
  ASSERT_GE(View.Target, 0);
  EXPECT_EQ(Utf16ToUtf8(View.Targets[View.Target]), DefaultStubTarget());
  auto Select = [&](const char* Name) {
    View.Target = static_cast<int>(FindStubTarget(Name) - StubTargets);
    Click(&TfmMain::cbTargetChange);
  };

  struct TCase {
    const char* Row;
    const char* Chosen;
    const char16_t* File;  // where the stub is written, below the folder above the program's
    std::string Target;
    bool Builds;
    const char* ErrPart;
  };
  const TCase Cases[] = {
      {"the target's own stub", "linux-console", u"bïn/kelvane-console", "linux-console", true, ""},
      {"installed layout", "linux-arm64", u"lib/arkwell/stubs/kelvane-console-arm64", "linux-arm64", true, ""},
      {"another target's stub", "windows-console", u"bïn/kelvane-console.exe", "windows", false,
       "is the stub for --target windows, not for --target windows-console"},
  };
  for (const TCase& C : Cases) {
    const AWString StubFile = Tmp.File(C.File);
    std::filesystem::create_directories(std::filesystem::path(StubFile).parent_path());
    const std::string Bytes = StubImageFor(C.Target, ARKWELL_VERSION);
    WriteFileBytes(StubFile, Bytes);
    Select(C.Chosen);
    // Compared in full form: the installed folder is reached through "..".
    EXPECT_EQ(ExpandFileName(View.Stub), ExpandFileName(StubFile)) << C.Row;
    EXPECT_EQ(Main.OpenDialog1.FileName, View.Stub) << C.Row;
    View.Arc = TestData(u"plain.zip");
    View.Choose = Tmp.File(u"setup");
    View.Errors.clear();
    View.Shown.clear();
    Click(&TfmMain::bnMakeSFXClick);
    if (C.Builds) {
      EXPECT_TRUE(View.Errors.empty()) << C.Row << ": " << Utf16ToUtf8(View.Errors[0].Text);
      EXPECT_EQ(ReadFileBytes(Tmp.File(u"setup")).substr(0, Bytes.size()), Bytes) << C.Row;
    } else {
      ASSERT_EQ(View.Errors.size(), 1u) << C.Row;
      EXPECT_NE(Utf16ToUtf8(View.Errors[0].Text).find(C.ErrPart), std::string::npos) << C.Row;
      EXPECT_TRUE(View.Shown.empty()) << C.Row << ": the save dialog opened";
      // The same file chosen with the button is taken as it is.
      View.Choose = StubFile;
      Click(&TfmMain::bnChooseStubClick);
      View.Choose = Tmp.File(u"setup2");
      View.Errors.clear();
      Click(&TfmMain::bnMakeSFXClick);
      EXPECT_TRUE(View.Errors.empty()) << C.Row << ": " << Utf16ToUtf8(View.Errors[0].Text);
      EXPECT_TRUE(std::filesystem::exists(Tmp.FileUtf8("setup2"))) << C.Row;
    }
  }
}

// A large archive shows its progress in place of the buttons: the share copied in whole
// percents, then the check of the result; the buttons are back before the result box, also
// after a failure. A small archive shows none.
TEST(BuilderWindow, LargeBuildsShowTheirProgress) {
  TWindow W;
  WriteFileBytes(W.Tmp.File(u"kelvane"), StubImage(1000));
  TZipBuilder Big;
  Big.AddStored("grande.bin", std::string(BuildProgressThreshold + 1000, 'g'));
  Big.WriteTo(W.Tmp.File(u"big.zip"));
  W.View.Stub = W.Tmp.File(u"kelvane");
  W.View.Choose = W.Tmp.File(u"setup.exe");

  W.View.Arc = TestData(u"plain.zip");
  W.Click(&TfmMain::bnMakeSFXClick);
  EXPECT_TRUE(W.View.Progress.empty());
  EXPECT_EQ(W.View.ProgressHidden, 1) << "hidden once per build, shown or not";

  W.View.Arc = W.Tmp.File(u"big.zip");
  W.Click(&TfmMain::bnMakeSFXClick);
  ASSERT_TRUE(W.View.Errors.empty()) << Utf16ToUtf8(W.View.Errors[0].Text);
  const auto& P = W.View.Progress;
  ASSERT_GE(P.size(), 3u);
  EXPECT_EQ(P.front(), std::make_pair(AWString(u"Copiando el archivo... 0 %"), 0));
  EXPECT_EQ(P.back(), std::make_pair(TfmMain::CheckingCaption, 100));
  for (size_t I = 1; I + 1 < P.size(); ++I) EXPECT_GT(P[I].second, P[I - 1].second) << "whole percents, rising";
  EXPECT_EQ(W.View.ProgressHidden, 2);
  EXPECT_EQ(W.View.Messages.size(), 2u);

  // A build that fails (here at its target) brings the buttons back too.
  W.View.Choose = W.View.Arc;
  W.View.Progress.clear();
  W.Click(&TfmMain::bnMakeSFXClick);
  EXPECT_EQ(W.View.Errors.size(), 1u);
  EXPECT_EQ(W.View.ProgressHidden, 3);
}

// Inputs that cannot make a self-extracting file are refused before the save dialog: the
// error box says what is wrong and what to choose, nothing is asked, nothing is written and the
// window stays open.
TEST(BuilderWindow, InputsAreCheckedBeforeTheSaveDialog) {
  struct TCase {
    const char* What;
    AWString Arc;       // a name from tests/data, or a file the test makes in its folder
    AWString Stub;
    AWString Expected;  // "%a" stands for the archive's path, "%s" for the stub's
  };
  const AWString ChooseArchive = u" Choose the ZIP archive to convert with the first \"Explorar...\" button.";
  const AWString ChooseStub =
      u" Choose the kelvane program that came with this builder (kelvane.exe for Windows) with the second "
      u"\"Explorar...\" button.";
  const AWString Remake = u" Make the archive again with a ZIP program, or choose another one.";
  const AWString AlreadySFX =
      u" already is a self-extracting file: a program is in front of its archive. Choose the plain ZIP archive it "
      u"was made from, or extract it and make a new ZIP archive of its files.";
  const TCase Cases[] = {
      {"archive field empty", u"", u"stub", u"No archive is given: its field is empty." + ChooseArchive},
      {"archive missing", u"Origen.zip", u"stub", u"The archive \"%a\" does not exist." + ChooseArchive},
      {"archive missing, non-ASCII name", u"Ñandú архив 圧縮.zip", u"stub",
       u"The archive \"%a\" does not exist." + ChooseArchive},
      {"archive is a folder", u"folder", u"stub", u"\"%a\" is a folder, not the archive." + ChooseArchive},
      {"archive is no ZIP", u"garbage.zip", u"stub",
       u"\"%a\" is not a ZIP archive: there is no end of central directory record: it is not a ZIP archive, or its "
       u"end is missing (an incomplete download or copy)." + ChooseArchive},
      {"archive is empty", u"empty", u"stub",
       u"\"%a\" is not a ZIP archive: there is no end of central directory record: it is not a ZIP archive, or its "
       u"end is missing (an incomplete download or copy)." + ChooseArchive},
      {"archive is a stub program", u"stub", u"stub",
       u"\"%a\" is a stub program with no complete archive behind it, not a ZIP archive." + ChooseArchive},
      {"archive made self-extracting, offsets fixed", u"sfx-fixed.exe", u"stub", u"\"%a\"" + AlreadySFX},
      {"archive with a stub, offsets unfixed", u"sfx-unfixed.exe", u"stub", u"\"%a\"" + AlreadySFX},
      {"archive built by this builder", u"our-sfx", u"stub", u"\"%a\"" + AlreadySFX},
      {"local header disagrees with the directory", u"damaged.zip", u"stub",
       u"Archive is damaged. Open failed: \"%a\": the local header of entry 1 (\"hello.txt\") at byte 0 holds another "
       u"name. - Native error: 00057." + Remake},
      {"stub field empty", u"plain.zip", u"", u"No stub program is given: its field is empty." + ChooseStub},
      {"stub missing", u"plain.zip", u"no-such-stub", u"The stub program \"%s\" does not exist." + ChooseStub},
      {"stub missing, non-ASCII name", u"plain.zip", u"кельване-存根",
       u"The stub program \"%s\" does not exist." + ChooseStub},
      {"stub is a folder", u"plain.zip", u"folder", u"\"%s\" is a folder, not the stub program." + ChooseStub},
      {"stub is an empty file", u"plain.zip", u"empty", u"\"%s\" is not a stub program: it is empty." + ChooseStub},
      {"stub carries no marker", u"plain.zip", u"garbage.zip",
       u"\"%s\" is not a stub program: it carries no stub marker." + ChooseStub},
      {"archive chosen as the stub too", u"plain.zip", u"plain.zip",
       u"\"%s\" is not a stub program: it is a ZIP archive." + ChooseStub},
      {"stub is a self-extracting file", u"plain.zip", u"our-sfx",
       u"\"%s\" is not a stub program: it is a self-extracting file, a stub with an archive behind it." + ChooseStub},
#ifndef _WIN32
      // A pipe would block the builder at its open.
      {"archive is a pipe", u"fifo", u"stub",
       u"\"%a\" is not a regular file (a device or a pipe), so it cannot be the archive." + ChooseArchive},
      {"stub is a device", u"plain.zip", u"/dev/zero",
       u"\"/dev/zero\" is not a regular file (a device or a pipe), so it cannot be the stub program." + ChooseStub},
#endif
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TWindow W;
    const std::string Stub = StubImage(512);
    WriteFileBytes(W.Tmp.File(u"stub"), Stub);
    WriteFileBytes(W.Tmp.File(u"garbage.zip"), std::string(3000, 'g'));
    WriteFileBytes(W.Tmp.File(u"empty"), "");
    WriteFileBytes(W.Tmp.File(u"our-sfx"), Stub + ReadFileBytes(TestData(u"plain.zip")));
    std::string Damaged = ReadFileBytes(TestData(u"plain.zip"));
    ASSERT_EQ(Damaged.substr(30, 9), "hello.txt") << "plain.zip starts with hello.txt";
    Damaged[30] = 'j';
    WriteFileBytes(W.Tmp.File(u"damaged.zip"), Damaged);
    std::filesystem::create_directory(W.Tmp.FileUtf8("folder"));
#ifndef _WIN32
    ASSERT_EQ(mkfifo(W.Tmp.FileUtf8("fifo").c_str(), 0600), 0);
#endif
    auto Path = [&](const AWString& Name) {
      if (Name.empty() || Name[0] == u'/') return Name;
      return FileExists(TestData(Name.c_str())) ? TestData(Name.c_str()) : W.Tmp.File(Name);
    };
    W.View.Arc = Path(C.Arc);
    W.View.Stub = Path(C.Stub);
    W.View.Choose = W.Tmp.File(u"out.FXC");
    W.Click(&TfmMain::bnMakeSFXClick);

    AWString Expected = C.Expected;
    if (const size_t P = Expected.find(u"%a"); P != AWString::npos) Expected.replace(P, 2, W.View.Arc);
    if (const size_t P = Expected.find(u"%s"); P != AWString::npos) Expected.replace(P, 2, W.View.Stub);
    EXPECT_TRUE(W.View.Shown.empty()) << "the save dialog was shown";
    ASSERT_EQ(W.View.Errors.size(), 1u);
    EXPECT_EQ(W.View.Errors[0].Title, u"vostrel");
    EXPECT_EQ(Utf16ToUtf8(W.View.Errors[0].Text), Utf16ToUtf8(Expected));
    EXPECT_TRUE(W.View.Messages.empty());
    EXPECT_TRUE(W.View.Progress.empty());
    EXPECT_EQ(W.View.Closed, 0);
    EXPECT_FALSE(FileExists(W.Tmp.File(u"out.FXC"))) << "a refused build leaves no file";
  }
}

// Inputs that pass the check are still refused by the build where only the target is wrong:
// the error box shows the message unchanged after the save dialog, and nothing is written.
TEST(BuilderWindow, FailedBuildsShowTheMessageAndKeepTheWindow) {
  struct TCase {
    const char* What;
    AWString Target;  // in the temporary folder
    AWString Expected;
  };
  const TCase Cases[] = {
      {"target is the archive", u"archivo ñ.zip", u"It is the archive being converted"},
      {"target is the stub", u"stub", u"It is the stub file"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TWindow W;
    const std::string Stub = StubImage(512);
    WriteFileBytes(W.Tmp.File(u"stub"), Stub);
    const std::string Zip = ReadFileBytes(TestData(u"plain.zip"));
    WriteFileBytes(W.Tmp.File(u"archivo ñ.zip"), Zip);
    W.View.Arc = W.Tmp.File(u"archivo ñ.zip");
    W.View.Stub = W.Tmp.File(u"stub");
    W.View.Choose = W.Tmp.File(C.Target);
    W.Click(&TfmMain::bnMakeSFXClick);

    EXPECT_EQ(W.View.Shown.size(), 1u);
    ASSERT_EQ(W.View.Errors.size(), 1u);
    EXPECT_EQ(W.View.Errors[0].Title, u"vostrel");
    EXPECT_EQ(W.View.Errors[0].Text, u"Cannot create file \"" + W.View.Choose + u"\". " + C.Expected);
    EXPECT_TRUE(W.View.Messages.empty());
    EXPECT_EQ(W.View.Closed, 0);
    EXPECT_EQ(ReadFileBytes(W.Tmp.File(u"stub")), Stub);
    EXPECT_EQ(ReadFileBytes(W.Tmp.File(u"archivo ñ.zip")), Zip);
  }
}

TEST(BuilderWindow, WindowBuildsAfterAFailedAttempt) {
  TWindow W;
  WriteFileBytes(W.Tmp.File(u"stub"), StubImage(100));
  W.View.Arc = TestData(u"plain.zip");
  W.View.Stub = u"";
  W.View.Choose = W.Tmp.File(u"again.bin");
  W.Click(&TfmMain::bnMakeSFXClick);
  ASSERT_EQ(W.View.Errors.size(), 1u);

  W.View.Stub = W.Tmp.File(u"stub");
  W.Click(&TfmMain::bnMakeSFXClick);
  EXPECT_EQ(W.View.Errors.size(), 1u);
  ASSERT_EQ(W.View.Messages.size(), 1u);
  EXPECT_EQ(W.View.Messages[0].Text, u"SFX archivo again.bin creado exitosamente.");
}

TEST(BuilderWindow, ExitClosesTheWindow) {
  TWindow W;
  W.Click(&TfmMain::bnExitClick);
  EXPECT_EQ(W.View.Closed, 1);
  EXPECT_TRUE(W.View.Errors.empty());
}

TEST(BuilderWindow, HandleEventShowsAnyEscapingException) {
  TWindow W;
  EXPECT_FALSE(W.Main.HandleEvent([] { throw std::runtime_error("out of handles"); }));
  EXPECT_TRUE(W.Main.HandleEvent([] {}));
  ASSERT_EQ(W.View.Errors.size(), 1u);
  EXPECT_EQ(W.View.Errors[0].Text, u"out of handles");
}

}  // namespace
}  // namespace arkwell::test
