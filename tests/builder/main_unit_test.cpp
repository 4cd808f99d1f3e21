// The builder window's logic with a fake view: initial texts, browsing, building, the boxes
// it shows and the window surviving a failed build.
#include "builder/main_unit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "engine/archiver/arkwell.h"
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

  WriteFileBytes(W.Tmp.File(u"kelvane"), "not a stub");
  W.View.Progress.clear();
  W.Click(&TfmMain::bnMakeSFXClick);
  EXPECT_EQ(W.View.Errors.size(), 1u);
  EXPECT_EQ(W.View.ProgressHidden, 3);
}

// Failed builds: the error box shows the exception's text unchanged, nothing else is shown,
// and the window stays open.
TEST(BuilderWindow, FailedBuildsShowTheMessageAndKeepTheWindow) {
  struct TCase {
    const char* What;
    AWString Arc;            // relative names are in the temporary folder
    AWString Stub;
    AWString Expected;       // "%s" stands for the stub path, "%a" for the archive's
  };
  const TCase Cases[] = {
      {"stub edit empty", u"plain", u"", u"Archiver: Kelvane property is not specified - Native error: 00017"},
      {"stub missing", u"plain", u"no-such-stub",
       u"Archiver: File \"%s\" not found - Native error: 00018"},
      {"archive already has a stub", u"sfx", u"stub",
       u"Archiver: Archive already has SFX stub - Native error: 00050"},
      {"no ZIP data", u"garbage.zip", u"stub",
       u"Archiver: Invalid archive file. \"%a\": there is no end of central directory record: it is not a ZIP "
       u"archive, or its end is missing (an incomplete download or copy). - Native error: 00035"},
      {"stub is not a stub program", u"plain", u"garbage.zip",
       u"Archiver: MakeSFX error: \"%s\" is not a stub program: it carries no stub marker. Choose the kelvane "
       u"program that came with this builder (kelvane.exe for Windows). - Native error: 00056"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TWindow W;
    WriteFileBytes(W.Tmp.File(u"stub"), StubImage(512));
    WriteFileBytes(W.Tmp.File(u"garbage.zip"), std::string(3000, 'g'));
    W.View.Arc = C.Arc == u"plain" ? TestData(u"plain.zip")
                 : C.Arc == u"sfx" ? TestData(u"sfx-fixed.exe")
                                   : W.Tmp.File(C.Arc);
    W.View.Stub = C.Stub.empty() ? AWString() : W.Tmp.File(C.Stub);
    W.View.Choose = W.Tmp.File(u"out.FXC");
    W.Click(&TfmMain::bnMakeSFXClick);

    AWString Expected = C.Expected;
    if (const size_t P = Expected.find(u"%s"); P != AWString::npos)
      Expected.replace(P, 2, W.View.Stub);
    if (const size_t P = Expected.find(u"%a"); P != AWString::npos)
      Expected.replace(P, 2, W.View.Arc);
    ASSERT_EQ(W.View.Errors.size(), 1u);
    EXPECT_EQ(W.View.Errors[0].Title, u"vostrel");
    EXPECT_EQ(W.View.Errors[0].Text, Expected);
    EXPECT_TRUE(W.View.Messages.empty());
    EXPECT_EQ(W.View.Closed, 0);
    EXPECT_FALSE(FileExists(W.Tmp.File(u"out.FXC"))) << "a failed build leaves no file";
  }
}

TEST(BuilderWindow, MissingArchiveGivesTheSystemsOpenError) {
  TWindow W;
  WriteFileBytes(W.Tmp.File(u"stub"), StubImage(100));
  W.View.Arc = W.Tmp.File(u"Origen.zip");
  W.View.Stub = W.Tmp.File(u"stub");
  W.View.Choose = W.Tmp.File(u"out.FXC");
  W.Click(&TfmMain::bnMakeSFXClick);
  ASSERT_EQ(W.View.Errors.size(), 1u);
  const AWString Head = u"Cannot open file \"" + W.Tmp.File(u"Origen.zip") + u"\"";
  EXPECT_EQ(W.View.Errors[0].Text.substr(0, Head.size()), Head)
      << Utf16ToUtf8(W.View.Errors[0].Text);
  EXPECT_TRUE(W.View.Messages.empty());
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
