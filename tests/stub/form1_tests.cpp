// TForm1 driven through a fake view: initial texts, the folder chooser, the extract button's
// overwrite modes, errors that leave the window open, progress and cancel.
#include <gtest/gtest.h>

#include <string>

#include "engine/container/sfx_config.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "stub/umain.h"
#include "tests/support/encrypted_payload.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"
#include "tests/stub/fake_form1_view.h"
#include "ui/scripted_prompts.h"

namespace arkwell::test {
namespace {

// Bytes standing in for the program image: no "PK" anywhere, as a real stub would have.
std::string StubImage() { return "MZ" + std::string(1000, '\x90') + "stub image end"; }

// A self-extracting file: the stub image followed by an archive whose offsets count from the
// file's first byte.
AWString WriteSfx(const TTempDir& Dir, TZipBuilder& Zip) {
  Zip.SetPrefix(StubImage(), true);
  const AWString Exe = Dir.File(u"setup.fxc");
  Zip.WriteTo(Exe);
  return Exe;
}

// A stored entry big enough for the reader to report progress in several blocks.
std::string BigData() {
  std::string S(3 * 1024 * 1024 + 17, '\0');
  uint32_t X = 12345;
  for (auto& C : S) {
    X = X * 1103515245u + 12345u;
    C = static_cast<char>(X >> 24);
  }
  return S;
}

// GCC 12 takes the answer variant's (inactive) password string for uninitialised here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
void PushAnswer(TScriptedPrompts& Prompts, TOverwriteAnswer Answer) { Prompts.Push(Answer); }
#pragma GCC diagnostic pop

struct TFormFixture {
  TTempDir Dir;
  TFakeForm1View View;
  TScriptedPrompts Prompts;
  std::unique_ptr<TForm1> Form;

  void Create(const AWString& Exe) {
    Form = std::make_unique<TForm1>(View, Exe);
    Form->Archiver().SetPrompts(&Prompts);
    Form->Run(&TForm1::FormCreate);
  }
  AWString Out() const { return Dir.File(u"out"); }
  AWString OutFile(const AWString& Name) const { return IncludeTrailingPathDelimiter(Out()) + Name; }
};

TEST(Form1, FormCreateFillsDestinationAndSkinFolderFromExecutable) {
  TFormFixture F;
  const AWString Exe = F.Dir.File(u"setup.fxc");
  F.Create(Exe);
  EXPECT_EQ(F.View.Path, F.Dir.Path());  // the folder, with its trailing delimiter
  EXPECT_EQ(F.View.SkinFolder, F.Dir.Path() + u"Skins" + PathDelim);
  EXPECT_FALSE(F.View.Overwrite);
  EXPECT_EQ(F.Form->Archiver().Options().OverwriteMode(), omAlways);
  EXPECT_EQ(F.View.Closed, 0);
  EXPECT_TRUE(F.Prompts.Questions().empty());
}

TEST(Form1, StoredArchiverSettings) {
  TFormFixture F;
  F.Create(F.Dir.File(u"setup.fxc"));
  TArkwell& A = F.Form->Archiver();
  EXPECT_EQ(A.Name(), u"Archiver");
  EXPECT_FALSE(A.ExtractCorruptedFiles());
  EXPECT_TRUE(A.OpenCorruptedArchives());
  EXPECT_EQ(A.CompressionLevel(), clFastest);
  EXPECT_EQ(A.CompressionMode(), 1);
  EXPECT_EQ(A.Options().ShareMode(), smShareCompat);
  EXPECT_TRUE(A.Options().OEMFileNames());
  EXPECT_TRUE(A.Options().Recurse());
  EXPECT_TRUE(A.Options().CreateDirs());
  EXPECT_TRUE(A.Options().ReplaceReadOnly());
  EXPECT_EQ(A.Zip64Mode(), zmDisabled);
  EXPECT_TRUE(A.UnicodeFilenames());
  EXPECT_EQ(A.EncryptionMethod(), caPkzipClassic);
  EXPECT_TRUE(A.SpanningOptions().AdvancedNaming());
  EXPECT_EQ(A.SpanningOptions().CustomVolumeSize(), 65536);
}

TEST(Form1, FolderChooserStartsEmptyAndOnlyAConfirmedFolderChangesThePath) {
  struct Case {
    std::optional<AWString> Answer;
    AWString Expected;
  };
  const Case Cases[] = {
      {AWString(u"/home/user/Destino"), u"/home/user/Destino"},
      {std::nullopt, u"keep me"},
  };
  for (const auto& C : Cases) {
    TFormFixture F;
    F.Create(F.Dir.File(u"setup.fxc"));
    F.View.Path = u"keep me";
    F.View.FolderAnswer = C.Answer;
    F.Form->Run(&TForm1::bnSelectDestPathClick);
    ASSERT_EQ(F.View.FolderDialogTitles.size(), 1u);
    EXPECT_EQ(F.View.FolderDialogTitles[0], u"Seleccionar folder destino ...");
    EXPECT_EQ(F.View.Path, C.Expected);
    EXPECT_EQ(F.View.Closed, 0);
  }
}

TEST(Form1, ExtractIntoMissingFolderThenEnds) {
  TFormFixture F;
  TZipBuilder Zip;
  Zip.AddFolder("docs/").AddDeflated("docs/a.txt", "alpha alpha alpha").AddStored("b.txt", "beta");
  F.Create(WriteSfx(F.Dir, Zip));
  F.View.Path = F.Out();  // no trailing delimiter, and the folder does not exist yet
  F.Form->Run(&TForm1::bnExtractClick);

  EXPECT_EQ(ReadFileBytes(F.OutFile(u"docs/a.txt")), "alpha alpha alpha");
  EXPECT_EQ(ReadFileBytes(F.OutFile(u"b.txt")), "beta");
  EXPECT_TRUE(F.Prompts.Questions().empty());
  EXPECT_EQ(F.Form->Archiver().FileName(), F.Dir.File(u"setup.fxc"));
  EXPECT_EQ(F.Form->Archiver().BaseDir(), F.Out());
  EXPECT_FALSE(F.Form->Archiver().Active());
  EXPECT_EQ(F.View.Started, 1);
  EXPECT_EQ(F.View.Ended, 1);
  EXPECT_EQ(F.View.Closed, 1);
  // Every entry is shown as it starts, folders and empty files too, in directory order.
  std::vector<AWString> Shown;
  for (const auto& P : F.View.Progress)
    if (!P.FileName.empty() && (Shown.empty() || Shown.back() != P.FileName))
      Shown.push_back(P.FileName);
  EXPECT_EQ(Shown, (std::vector<AWString>{u"docs\\", u"docs\\a.txt", u"b.txt"}));
  ASSERT_FALSE(F.View.Progress.empty());
  EXPECT_DOUBLE_EQ(F.View.Progress.back().Overall, 100.0);
}

// The check box picks omAlways; otherwise every existing file is asked about, and the to-All
// answers hold for the rest of the run: the run answers the later questions itself, so that
// each file kept is counted, and the archiver's mode stays as the check box set it.
TEST(Form1, ExtractButtonOverwriteModes) {
  struct Case {
    const char* What;
    bool Checked;
    std::vector<TOverwriteAnswer> Answers;
    std::string ExpectA, ExpectB;
    TAWOverwriteMode ModeAfter;
  };
  const Case Cases[] = {
      {"ticked: replaced without a question", true, {}, "new a", "new b", omAlways},
      {"Yes then No", false, {TOverwriteAnswer::Yes, TOverwriteAnswer::No}, "new a", "old b",
       omPrompt},
      {"Yes to All", false, {TOverwriteAnswer::YesToAll}, "new a", "new b", omPrompt},
      {"No to All", false, {TOverwriteAnswer::NoToAll}, "old a", "old b", omPrompt},
      {"closed counts as No", false, {TOverwriteAnswer::Closed, TOverwriteAnswer::Yes}, "old a",
       "new b", omPrompt},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TFormFixture F;
    TZipBuilder Zip;
    Zip.AddStored("a.txt", "new a").AddStored("b.txt", "new b");
    F.Create(WriteSfx(F.Dir, Zip));
    ASSERT_TRUE(ForceDirectories(F.Out()));
    WriteFileBytes(F.OutFile(u"a.txt"), "old a");
    WriteFileBytes(F.OutFile(u"b.txt"), "old b");
    for (auto A : C.Answers) PushAnswer(F.Prompts, A);
    F.View.Path = F.Out();
    F.View.Overwrite = C.Checked;
    F.Form->Run(&TForm1::bnExtractClick);

    EXPECT_EQ(F.Prompts.Remaining(), 0u);
    EXPECT_EQ(F.Prompts.Questions().size(), C.Answers.size());
    if (!F.Prompts.Questions().empty()) {
      const TPromptQuestion& Q = F.Prompts.Questions()[0];
      EXPECT_EQ(Q.Kind, TPromptKind::Overwrite);
      // The existing file first, the entry second.
      EXPECT_EQ(Q.Text.rfind(u"Overwrite file \"" + F.Out(), 0), 0u);
      EXPECT_NE(Q.Text.find(u"a.txt\" with \"a.txt\""), AWString::npos);
    }
    EXPECT_EQ(ReadFileBytes(F.OutFile(u"a.txt")), C.ExpectA);
    EXPECT_EQ(ReadFileBytes(F.OutFile(u"b.txt")), C.ExpectB);
    EXPECT_EQ(F.Form->Archiver().Options().OverwriteMode(), C.ModeAfter);
    EXPECT_FALSE(F.Form->bAll);
    EXPECT_EQ(F.View.Closed, 1);
  }
}

// An exception that leaves the handler is shown under the application title and the window
// stays usable: the exit button still ends the program.
TEST(Form1, ErrorBoxForAnExecutableWithoutArchiveKeepsWindowOpen) {
  TFormFixture F;
  const AWString Exe = F.Dir.File(u"kelvane");
  WriteFileBytes(Exe, StubImage());
  F.Create(Exe);
  F.View.Path = F.Out();
  F.Form->Run(&TForm1::bnExtractClick);

  ASSERT_EQ(F.Prompts.Questions().size(), 1u);
  const TPromptQuestion& Q = F.Prompts.Questions()[0];
  EXPECT_EQ(Q.Kind, TPromptKind::Error);
  EXPECT_EQ(Q.Label, u"Vostrel");
  // The directory loader raises it, so no component name comes first.
  EXPECT_EQ(Q.Text, u"Invalid archive file. - Native error: 00035");
  EXPECT_EQ(F.View.Closed, 0);
  EXPECT_EQ(F.View.Started, 1);
  EXPECT_EQ(F.View.Ended, 1);
  EXPECT_FALSE(F.Form->Extracting());
  EXPECT_FALSE(DirectoryExists(F.Out()));

  F.Form->Run(&TForm1::bnExitClick);
  EXPECT_EQ(F.View.Closed, 1);
  EXPECT_TRUE(F.View.Summaries.empty());
  EXPECT_EQ(F.Form->ExitCode(), keCannotOpen);
}

TEST(Form1, ErrorBoxForAMissingExecutableNamesTheArchiver) {
  TFormFixture F;
  const AWString Exe = F.Dir.File(u"gone.fxc");
  F.Create(Exe);
  F.View.Path = F.Out();
  F.Form->Run(&TForm1::bnExtractClick);
  ASSERT_EQ(F.Prompts.Questions().size(), 1u);
  const TPromptQuestion& Q = F.Prompts.Questions()[0];
  EXPECT_EQ(Q.Kind, TPromptKind::Error);
  EXPECT_EQ(Q.Label, u"Vostrel");
  EXPECT_EQ(Q.Text, u"Archiver: File \"" + Exe + u"\" not found - Native error: 00012");
  EXPECT_EQ(F.View.Closed, 0);
  EXPECT_FALSE(F.Form->Extracting());
  EXPECT_EQ(F.Form->ExitCode(), keCannotOpen);
}

// Closing the window or Esc during the run stops it: the entry being written is removed,
// entries already extracted stay, later ones are not touched, and the program ends.
TEST(Form1, CancelDuringExtraction) {
  struct Case {
    const char* What;
    bool InsideData;  // cancel while big.bin's data is being written, else as it starts
  };
  const Case Cases[] = {{"as the entry starts", false}, {"inside the entry's data", true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TFormFixture F;
    TZipBuilder Zip;
    Zip.AddStored("first.txt", "first").AddStored("big.bin", BigData()).AddStored("last.txt", "z");
    F.Create(WriteSfx(F.Dir, Zip));
    F.View.Path = F.Out();
    double StartOverall = -1;
    F.View.OnProgress = [&](const AWString& Name, double Overall) {
      if (Name != u"big.bin") return;
      if (StartOverall < 0) {
        StartOverall = Overall;
        if (!C.InsideData) F.Form->RequestCancel();
      } else if (C.InsideData && Overall > StartOverall) {
        F.Form->RequestCancel();
      }
    };
    F.Form->Run(&TForm1::bnExtractClick);

    EXPECT_TRUE(F.Prompts.Questions().empty());
    EXPECT_EQ(ReadFileBytes(F.OutFile(u"first.txt")), "first");
    EXPECT_FALSE(FileExists(F.OutFile(u"big.bin")));
    EXPECT_FALSE(FileExists(F.OutFile(u"last.txt")));
    EXPECT_FALSE(F.Form->Archiver().Active());
    EXPECT_EQ(F.View.Closed, 1);
    // big.bin was removed: only first.txt counts, and the status says the run did not end.
    ASSERT_EQ(F.View.Summaries.size(), 1u);
    const std::string Report = Utf16ToUtf8(F.View.Summaries[0]);
    EXPECT_NE(Report.find("Extracted 1 file."), std::string::npos) << Report;
    EXPECT_NE(Report.find("Cancelled"), std::string::npos) << Report;
    EXPECT_EQ(F.Form->ExitCode(), keEntriesFailed);
  }
}

// One stored entry under the traditional cipher.
TZipEntry Secret(const std::string& Name, const std::string& Data, const std::string& Password) {
  TZipEntry E;
  E.Name = Name;
  E.Data = Data;
  E.Flags = 1;
  E.Payload = ClassicPayload(Password, Data, Crc32Of(Data));
  return E;
}

// A stored entry whose recorded CRC does not match its data.
TZipEntry Damaged(const std::string& Name, const std::string& Data) {
  TZipEntry E;
  E.Name = Name;
  E.Data = Data;
  E.Local.Crc = E.Central.Crc = Crc32Of(Data) ^ 0x5A5A5A5Au;
  return E;
}

// Every run ends with a report of what happened, and the program's status follows the
// command line's codes: kept files are fine, skipped or failed entries and a cancel are not.
TEST(Form1, SummaryAndExitCodeOfARun) {
  using TAnswer = TScriptedPrompts::TAnswer;
  struct Case {
    const char* What;
    std::vector<TZipEntry> Entries;
    bool OldA;  // a.txt already in the destination
    std::vector<TAnswer> Answers;
    int Exit;
    std::vector<std::string> Lines;  // each in the report
    std::vector<std::string> Files;  // name=content expected afterwards ("name=" : absent)
  };
  auto Plain = [](const char* Name, const char* Data) {
    TZipEntry E;
    E.Name = Name;
    E.Data = Data;
    return E;
  };
  const std::string Ue = "\xC3\xBC";  // ü
  const Case Cases[] = {
      {"all extracted", {Plain("a.txt", "A"), Plain("b.txt", "B")}, false, {}, keOk,
       {"Extracted 2 files."}, {"a.txt=A", "b.txt=B"}},
      {"not overwritten is a choice, not a failure", {Plain("a.txt", "A"), Plain("b.txt", "B")},
       true, {TOverwriteAnswer::No}, keOk,
       {"Extracted 1 file.", "Skipped 1:", "  a.txt (not overwritten)"}, {"a.txt=old", "b.txt=B"}},
      {"password cancelled", {Secret("s" + Ue + "\xC3\x9F.txt", "secret", "pw"), Plain("b.txt", "B")},
       false, {TPasswordAnswer{std::nullopt}}, keEntriesFailed,
       {"Extracted 1 file.", "Skipped 1:", "  s" + Ue + "\xC3\x9F.txt (no password given)"},
       {"s" + Ue + "\xC3\x9F.txt=", "b.txt=B"}},
      {"skip all asks once for every encrypted entry",
       {Secret("x.txt", "x", "pw"), Plain("b.txt", "B"), Secret("y.txt", "y", "pw")}, false,
       {TPasswordAnswer{std::nullopt, true}}, keEntriesFailed,
       {"Extracted 1 file.", "Skipped 2:", "  x.txt (no password given)", "  y.txt (no password given)"},
       {"x.txt=", "b.txt=B", "y.txt="}},
      {"wrong then right password", {Secret("x.txt", "x", "pw")}, false,
       {TPasswordAnswer{AWByteString("nope")}, TPasswordAnswer{AWByteString("pw")}}, keOk,
       {"Extracted 1 file."}, {"x.txt=x"}},
      {"damaged entry ignored", {Damaged("bad.txt", "bad"), Plain("b.txt", "B")}, false,
       {TFailureAnswer::Ignore}, keEntriesFailed,
       {"Extracted 1 file.", "Skipped 1:", "  bad.txt (ignored after an error: "},
       {"bad.txt=", "b.txt=B"}},
      {"damaged entry aborts", {Damaged("bad.txt", "bad"), Plain("b.txt", "B")}, false,
       {TFailureAnswer::Abort}, keEntriesFailed,
       {"Extracted 0 files.", "Failed 1:", "  bad.txt (", "Aborted after a failure"},
       {"bad.txt=", "b.txt="}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TFormFixture F;
    TZipBuilder Zip;
    for (const auto& E : C.Entries) Zip.Add(E);
    F.Create(WriteSfx(F.Dir, Zip));
    ASSERT_TRUE(ForceDirectories(F.Out()));
    if (C.OldA) WriteFileBytes(F.OutFile(u"a.txt"), "old");
    for (const auto& A : C.Answers) F.Prompts.Push(A);
    F.View.Path = F.Out();
    F.Form->Run(&TForm1::bnExtractClick);

    EXPECT_EQ(F.Prompts.Remaining(), 0u);
    EXPECT_EQ(F.Prompts.Questions().size(), C.Answers.size());
    ASSERT_EQ(F.View.Summaries.size(), 1u);
    const std::string Report = Utf16ToUtf8(F.View.Summaries[0]);
    for (const auto& L : C.Lines) EXPECT_NE(Report.find(L), std::string::npos) << L << "\n" << Report;
    EXPECT_EQ(F.Form->ExitCode(), C.Exit) << Report;
    EXPECT_EQ(F.View.LastTroubled, C.Exit != keOk);
    for (const auto& Want : C.Files) {
      const size_t Eq = Want.find('=');
      const AWString Path = F.OutFile(Utf8ToUtf16(Want.substr(0, Eq)));
      if (Eq + 1 == Want.size()) EXPECT_FALSE(FileExists(Path)) << Want;
      else EXPECT_EQ(ReadFileBytes(Path), Want.substr(Eq + 1)) << Want;
    }
    EXPECT_EQ(F.View.Closed, 1);
  }
}

// The second question for the same entry says the first answer was wrong.
TEST(Form1, WrongPasswordIsSaidOnTheNextQuestion) {
  TFormFixture F;
  TZipBuilder Zip;
  Zip.Add(Secret("d\xC3\xA9j\xC3\xA0.txt", "x", "pw"));
  F.Create(WriteSfx(F.Dir, Zip));
  F.Prompts.Push(TPasswordAnswer{AWByteString("nope")});
  F.Prompts.Push(TPasswordAnswer{std::nullopt});
  F.View.Path = F.Out();
  F.Form->Run(&TForm1::bnExtractClick);
  ASSERT_EQ(F.Prompts.Questions().size(), 2u);
  EXPECT_TRUE(F.Prompts.Questions()[0].Notice.empty());
  EXPECT_EQ(Utf16ToUtf8(F.Prompts.Questions()[1].Notice),
            "Wrong password for d\xC3\xA9j\xC3\xA0.txt; try again.");
  EXPECT_EQ(F.Form->ExitCode(), keEntriesFailed);
}

TEST(Form1, ExitButtonEndsTheProgram) {
  TFormFixture F;
  F.Create(F.Dir.File(u"setup.fxc"));
  F.Form->Run(&TForm1::bnExitClick);
  EXPECT_EQ(F.View.Closed, 1);
  EXPECT_TRUE(F.Prompts.Questions().empty());
}

}  // namespace

namespace {

// A self-extracting file whose builder stored Settings between the stub and the archive.
AWString WriteInstaller(const TTempDir& Dir, TZipBuilder& Zip, const std::string& Settings) {
  const std::vector<uint8_t> Block = SFXConfigBlock(Settings);
  Zip.SetPrefix(StubImage() + std::string(Block.begin(), Block.end()), true);
  const AWString Exe = Dir.File(u"setup.fxc");
  Zip.WriteTo(Exe);
  return Exe;
}

}  // namespace

// The settings shape the window: its caption, the folder it offers (variables replaced), the
// check box; their message and license come first, and declining either writes nothing.
TEST(Form1, InstallerSettingsComeFirstAndDecliningWritesNothing) {
  struct Case {
    const char* Name;
    bool Yes, Accept;
    int Asked, Licenses, Code;
  };
  for (const Case& C : {Case{"message declined", false, true, 1, 0, keDeclined},
                        Case{"license declined", true, false, 1, 1, keDeclined},
                        Case{"both accepted", true, true, 1, 1, keOk}}) {
    SCOPED_TRACE(C.Name);
    TFormFixture F;
    TZipBuilder Zip;
    Zip.AddStored("LÉAME/licencia.txt", "Licencia de Ñandú\nsegunda línea\n").AddDeflated("datos/ñandú.txt", "hola");
    F.View.YesAnswer = C.Yes;
    F.View.AcceptLicense = C.Accept;
    F.Create(WriteInstaller(F.Dir, Zip,
                            "title = Instalar Ñandú 2\n"
                            "message = ¿Instalar Ñandú?\\nOcupa poco.\n"
                            "license-entry = LÉAME/licencia.txt\n"
                            "destination = %SFXDIR%/instalado/ñandú\n"
                            "overwrite = always\n"));
    EXPECT_EQ(F.View.Caption, u"Instalar Ñandú 2");
    EXPECT_EQ(F.View.Path, F.Dir.File(u"instalado") + PathDelim + u"ñandú");
    EXPECT_TRUE(F.View.Overwrite);
    const bool Go = F.Form->Introduce();
    EXPECT_EQ(Go, C.Code == keOk);
    ASSERT_EQ(F.View.Asked.size(), static_cast<size_t>(C.Asked));
    EXPECT_EQ(F.View.Asked[0], u"¿Instalar Ñandú?\nOcupa poco.");
    ASSERT_EQ(F.View.Licenses.size(), static_cast<size_t>(C.Licenses));
    if (C.Licenses) {
      EXPECT_EQ(F.View.Licenses[0], u"Licencia de Ñandú\nsegunda línea\n");
    }
    if (Go) F.Form->Run(&TForm1::bnExtractClick);
    EXPECT_EQ(F.Form->ExitCode(), C.Code);
    EXPECT_EQ(FileExists(F.View.Path + PathDelim + u"datos" + PathDelim + u"ñandú.txt"), Go);
    EXPECT_EQ(DirectoryExists(F.Dir.File(u"instalado")), Go);
  }
}

#ifndef _WIN32
// A temporary destination: the window offers the temporary folder, the run makes a private
// folder in it, runs the program there with its arguments and ends with its exit code; the
// folder is gone afterwards, and the report says how the program ended.
TEST(Form1, InstallerRunsItsProgramInAPrivateTemporaryFolderAndRemovesIt) {
  TFormFixture F;
  const AWString Marker = F.Dir.File(u"ran.txt");
  TZipBuilder Zip;
  Zip.AddStored("bin/instalar.sh", "#!/bin/sh\nprintf '%s|%s|%s' \"$PWD\" \"$1\" \"$(cat datos/a.txt)\" > \"$2\"\nexit 7\n")
      .AddDeflated("datos/a.txt", "contenido");
  F.Create(WriteInstaller(F.Dir, Zip,
                          "destination = temp\nshow-folder = yes\nrun = bin/instalar.sh \"--dónde=%DEST%\" " +
                              Utf16ToUtf8(Marker) + "\n"));
  EXPECT_EQ(F.View.Path, KnownFolders().Temp);
  ASSERT_TRUE(F.Form->Introduce());
  F.Form->Run(&TForm1::bnExtractClick);
  EXPECT_EQ(F.Form->ExitCode(), 7);
  const std::string Ran = ReadFileBytes(Marker);
  const size_t Bar = Ran.find('|');
  ASSERT_NE(Bar, std::string::npos) << Ran;
  const std::string Folder = Ran.substr(0, Bar);
  EXPECT_EQ(Ran.substr(Bar), "|--dónde=" + Folder + "|contenido");
  EXPECT_EQ(Folder.rfind(Utf16ToUtf8(KnownFolders().Temp), 0), 0u) << Folder;
  EXPECT_FALSE(DirectoryExists(Utf8ToUtf16(Folder)));
  ASSERT_EQ(F.View.Summaries.size(), 1u);
  EXPECT_NE(F.View.Summaries[0].find(u"bin/instalar.sh ended with exit code 7."), AWString::npos);
  EXPECT_TRUE(F.View.FoldersShown.empty());  // a removed folder is not shown
  EXPECT_EQ(F.View.Hidden, 1);               // the window is out of the way while it runs
}
#endif

}  // namespace arkwell::test
