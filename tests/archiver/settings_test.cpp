// The archiver's settings: defaults after construction, the setters' rules, the option
// objects and the volume descriptor.
#include <gtest/gtest.h>

#include "engine/archiver/arkwell.h"
#include "engine/core/aw_exception.h"
#include "platform/text.h"

namespace arkwell {
namespace {

// Lets a test put the archiver in the open state without an archive.
class TOpenedArchiver : public TArkwell {
 public:
  void MarkActive(bool Value) { FActive = Value; }
};

// Each value below is what a freshly built TArkwell reports before any setter runs; the later
// tests set options away from these values so that a copy is visible.
TEST(ArchiverSettings, DefaultsAfterCreate) {
  TArkwell A;
  EXPECT_FALSE(A.ExtractCorruptedFiles());
  EXPECT_EQ(A.CompressionLevel(), clFastest);
  EXPECT_EQ(A.CompressionMode(), 1);
  // With compression mode 1, this derived class gives method 8, while TAWBaseArchiver keeps its
  // own value (see the next test).
  EXPECT_EQ(A.CompressionMethod(), 8);  // TArkwell's rule, not the base class's 0xFFFF
  EXPECT_EQ(A.CurrentVersion(), u"6.93 ");
  EXPECT_TRUE(A.Password().empty());
  EXPECT_TRUE(A.FileName().empty());
  EXPECT_TRUE(A.BaseDir().empty());
  EXPECT_TRUE(A.TempDir().empty());
  EXPECT_TRUE(A.Kelvane().empty());
  EXPECT_EQ(A.SpanningMode(), smNone);
  EXPECT_TRUE(A.FileMasks().empty());
  EXPECT_TRUE(A.ExclusionMasks().empty());
  EXPECT_TRUE(A.NoCompressionMasks().empty());
  EXPECT_FALSE(A.InMemory());
  EXPECT_EQ(A.Zip64Mode(), zmDisabled);
  EXPECT_FALSE(A.UnicodeFilenames());
  EXPECT_EQ(A.EncryptionMethod(), caPkzipClassic);
  EXPECT_TRUE(A.OpenCorruptedArchives());
  EXPECT_FALSE(A.Active());
  EXPECT_FALSE(A.InUpdate());
  EXPECT_FALSE(A.Context().FNoProgress);
  EXPECT_FALSE(A.Context().FSuppressPasswordEvent);
  // None of the event handlers is set, so nothing is called back until a caller assigns one.
  EXPECT_FALSE(A.OnFileProgress || A.OnOverallProgress || A.OnConfirmOverwrite ||
               A.OnPassword || A.OnProcessFileFailure || A.OnDiskFull || A.AfterOpen ||
               A.OnExtractFile || A.OnStoreFile);

  TAWOptions& O = A.Options();
  EXPECT_EQ(O.StorePath(), spRelativePath);
  EXPECT_TRUE(O.Recurse());
  EXPECT_EQ(O.ShareMode(), smShareDenyNone);
  EXPECT_EQ(O.OverwriteMode(), omAlways);
  EXPECT_TRUE(O.CreateDirs());
  EXPECT_TRUE(O.ReplaceReadOnly());
  EXPECT_TRUE(O.SetAttributes());
  // SearchAttr defaults to 10431, and AssignCopiesEveryOption sets 0x10 so the copied value
  // differs from it.
  EXPECT_EQ(O.SearchAttr(), 10431);
  EXPECT_TRUE(O.FlushBuffers());
  EXPECT_TRUE(O.OEMFileNames());

  TAWSpanningOptions& S = A.SpanningOptions();
  EXPECT_FALSE(S.AdvancedNaming());
  EXPECT_EQ(S.FirstVolumeSize(), 0);
  EXPECT_EQ(S.VolumeSize(), vsAutoDetect);
  EXPECT_EQ(S.CustomVolumeSize(), 0);
  // FSaveDirToFirstVolume is a public field with no getter, so the test reads it directly.
  EXPECT_FALSE(S.FSaveDirToFirstVolume);

  const TAWVolumeNumberInfo& V = A.VolumeNumberInfo();
  EXPECT_EQ(V.VolumeKind(), vnkUnknown);
  // Number and last number both start at -1, meaning unknown; VolumeNumberInfo's Init returns to
  // these same values.
  EXPECT_EQ(V.VolumeNumber(), -1);
  EXPECT_EQ(V.LastVolumeNumber(), -1);
}

TEST(ArchiverSettings, BaseClassLeavesTheMethodUndecided) {
  TAWBaseArchiver A;
  EXPECT_EQ(A.CompressionMode(), 1);
  // The base class keeps 0xFFFF as its method even after the mode changes to 0, where TArkwell
  // would choose 0.
  EXPECT_EQ(A.CompressionMethod(), 0xFFFF);
  A.SetCompressionMode(0);
  EXPECT_EQ(A.CompressionMethod(), 0xFFFF);
}

// Each level maps to a fixed mode (none 0, fastest 1, normal 6, max 9), and the method is 0 only
// for clNone and 8 otherwise.
TEST(ArchiverSettings, CompressionLevelSetsModeAndMethod) {
  struct TCase {
    TAWCompressionLevel Level;
    uint8_t Mode;
    uint16_t Method;
  };
  constexpr TCase Cases[] = {
      {clNone, 0, 0}, {clFastest, 1, 8}, {clNormal, 6, 8}, {clMax, 9, 8}};
  for (const auto& C : Cases) {
    TArkwell A;
    // When the expected mode is 0 the archiver starts at mode 9, and otherwise at mode 0, so a
    // setter that did nothing could not pass.
    A.SetCompressionMode(C.Mode == 0 ? 9 : 0);  // start away from the expected values
    A.SetCompressionLevel(C.Level);
    EXPECT_EQ(A.CompressionLevel(), C.Level);
    EXPECT_EQ(A.CompressionMode(), C.Mode) << "level " << int(C.Level);
    EXPECT_EQ(A.CompressionMethod(), C.Method) << "level " << int(C.Level);
  }
}

// Modes group into levels: 0 is clNone, 1 to 3 clFastest, 4 to 6 clNormal and 7 to 9 clMax, so for
// example mode 5 reads back as clNormal with method 8.
TEST(ArchiverSettings, CompressionModeSetsLevelAndMethod) {
  constexpr TAWCompressionLevel LevelOfMode[] = {clNone,   clFastest, clFastest, clFastest,
                                                  clNormal, clNormal,  clNormal,  clMax,
                                                  clMax,    clMax};
  for (uint8_t Mode = 0; Mode <= 9; ++Mode) {
    TArkwell A;
    // This starts at the level farthest from the one expected, as in the test above.
    A.SetCompressionLevel(Mode == 0 ? clMax : clNone);
    A.SetCompressionMode(Mode);
    EXPECT_EQ(A.CompressionMode(), Mode);
    EXPECT_EQ(A.CompressionLevel(), LevelOfMode[Mode]) << "mode " << int(Mode);
    EXPECT_EQ(A.CompressionMethod(), Mode == 0 ? 0 : 8) << "mode " << int(Mode);
  }
}

// Any mode from 10 to 255 throws before anything is stored, so the level, the mode and the method
// all keep what clNormal gave them.
TEST(ArchiverSettings, CompressionModeAboveNineIsRefusedAndChangesNothing) {
  for (uint8_t Mode : {uint8_t(10), uint8_t(200), uint8_t(255)}) {
    TArkwell A;
    // The archiver's name starts the error text, as the expected message shows.
    A.SetName(u"Archiver");
    A.SetCompressionLevel(clNormal);
    try {
      A.SetCompressionMode(Mode);
      ADD_FAILURE() << "mode " << int(Mode) << " was accepted";
    } catch (const EAWException& E) {
      // The native error code 5 also appears in the message, padded to five digits.
      EXPECT_EQ(E.NativeError, 5);
      EXPECT_EQ(Utf16ToUtf8(E.Message()),
                "Archiver: Invalid compression mode. Mode must be in [0-9] range - Native "
                "error: 00005");
    }
    // Mode 6 and method 8 are the values clNormal set, unchanged by the refused call.
    EXPECT_EQ(A.CompressionMode(), 6);
    EXPECT_EQ(A.CompressionLevel(), clNormal);
    EXPECT_EQ(A.CompressionMethod(), 8);
  }
}

TEST(ArchiverSettings, CurrentVersionIgnoresAssignment) {
  TArkwell A;
  A.SetCurrentVersion(u"1.00 Pro");
  // The setter is accepted but ignored, so the reported version stays fixed.
  EXPECT_EQ(A.CurrentVersion(), u"6.93 ");
}

TEST(ArchiverSettings, SpanningModeIsRefusedWhileOpen) {
  TOpenedArchiver A;
  // While the archiver is not active, the spanning mode can be changed both ways.
  A.SetSpanningMode(smSplitting);
  EXPECT_EQ(A.SpanningMode(), smSplitting);
  A.SetSpanningMode(smNone);
  A.MarkActive(true);
  // An EAWException is caught first and counted as a failure, so only a plain Exception with this
  // exact message passes.
  try {
    A.SetSpanningMode(smSpanning);
    ADD_FAILURE() << "spanning mode changed on an open archive";
  } catch (const EAWException&) {
    ADD_FAILURE() << "expected the plain exception, not an engine error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Cannot set spanning mode on open archive");
  }
  EXPECT_EQ(A.SpanningMode(), smNone);
  // The closed state is restored before A is destroyed.
  A.MarkActive(false);
}

// The setters keep their own copies, and changing the caller's list afterwards must not reach the
// archiver.
TEST(ArchiverSettings, PasswordAndListsAreCopies) {
  TArkwell A;
  AWByteString Secret("p\xE4ss\0word", 9);  // bytes, never decoded: a zero byte survives
  A.SetPassword(Secret);
  EXPECT_EQ(A.Password(), Secret);
  // A new password overwrites the whole of the old one, not only its first bytes.
  A.SetPassword("x");
  const AWByteString& Kept = A.Password();
  EXPECT_EQ(Kept, "x");
  // This reads the whole allocated buffer rather than only its size and requires every byte after
  // the 'x' to be zero, so none of the nine earlier password bytes remain.
  EXPECT_EQ(std::string(Kept.data(), Kept.capacity()).find_first_not_of('\0', 1), std::string::npos);
  A.SetPassword(Secret);

  TAWStringList Masks = {u"*.txt", u"docs\\*"};
  A.SetFileMasks(Masks);
  A.SetExclusionMasks({u"*.bak"});
  A.SetNoCompressionMasks({u"*.zip", u"*.jpg"});
  // The list is changed only after it was handed over, so equal results show that SetFileMasks
  // stored a copy.
  Masks.push_back(u"later");
  EXPECT_EQ(A.FileMasks(), (TAWStringList{u"*.txt", u"docs\\*"}));
  EXPECT_EQ(A.ExclusionMasks(), TAWStringList{u"*.bak"});
  EXPECT_EQ(A.NoCompressionMasks().size(), 2u);
}

// Every option is set away from the default that DefaultsAfterCreate checks, so a field that
// SetOptions skipped would show its default and fail.
TEST(ArchiverOptions, AssignCopiesEveryOption) {
  TAWOptions Source;
  Source.SetStorePath(spFullPathWithDrive);
  Source.SetRecurse(false);
  Source.SetShareMode(smShareExclusive);
  Source.SetOverwriteMode(omIfNewer);
  Source.SetCreateDirs(false);
  Source.SetReplaceReadOnly(false);
  Source.SetSetAttributes(false);
  Source.SetSearchAttr(0x10);
  Source.SetFlushBuffers(false);
  Source.SetOEMFileNames(false);
  TArkwell A;
  A.SetOptions(Source);
  const TAWOptions& O = A.Options();
  EXPECT_EQ(O.StorePath(), spFullPathWithDrive);
  EXPECT_FALSE(O.Recurse());
  EXPECT_EQ(O.ShareMode(), smShareExclusive);
  EXPECT_EQ(O.OverwriteMode(), omIfNewer);
  EXPECT_FALSE(O.CreateDirs());
  EXPECT_FALSE(O.ReplaceReadOnly());
  EXPECT_FALSE(O.SetAttributes());
  EXPECT_EQ(O.SearchAttr(), 0x10);
  EXPECT_FALSE(O.FlushBuffers());
  EXPECT_FALSE(O.OEMFileNames());
}

// Each share mode gives a flag 0x10 higher than the one before, from 0x00 for smShareCompat to
// 0x40 for smShareDenyNone.
TEST(ArchiverOptions, ShareModeFlags) {
  EXPECT_EQ(ShareModeFlags(smShareCompat), 0x00);
  EXPECT_EQ(ShareModeFlags(smShareExclusive), 0x10);
  EXPECT_EQ(ShareModeFlags(smShareDenyWrite), 0x20);
  EXPECT_EQ(ShareModeFlags(smShareDenyRead), 0x30);
  EXPECT_EQ(ShareModeFlags(smShareDenyNone), 0x40);
}

// Any value below 65536, including zero and negative values, is stored as 65536, and larger values
// are kept whole; 5000000000 checks that sizes beyond 32 bits are not cut.
TEST(SpanningOptions, CustomVolumeSizeHasAFloor) {
  struct TCase {
    int64_t Set, Stored;
  };
  constexpr TCase Cases[] = {{1000, 65536},       {-5, 65536},         {0, 65536},
                             {65535, 65536},      {65536, 65536},      {65537, 65537},
                             {5000000000, 5000000000}};
  for (const auto& C : Cases) {
    TAWSpanningOptions S;
    S.SetCustomVolumeSize(C.Set);
    EXPECT_EQ(S.CustomVolumeSize(), C.Stored) << "set " << C.Set;
  }
}

// VolumeSize maps to bytes in units of 1048576, for example vs100MB to 100 × 1048576 = 104857600;
// vsCustom gives CustomVolumeSize (100000 here), and vsAutoDetect gives -1.
TEST(SpanningOptions, GetVolumeSize) {
  struct TCase {
    TAWVolumeSize Size;
    int64_t Bytes;
  };
  constexpr TCase Cases[] = {
      {vsAutoDetect, -1},       {vsCustom, 100000},       {vs1_44MB, 1457664},
      {vs100MB, 104857600},     {vs200MB, 209715200},     {vs250MB, 262144000},
      {vs600MB, 629145600},     {vs650MB, 681574400},     {vs700MB, 734003200},
      {vs4700MB, 4928307200LL}};
  // Volume 3 stands for any volume after the first, which never takes FirstVolumeSize.
  TAWVolumeNumberInfo Middle;
  Middle.SetVolumeNumber(3);
  TAWVolumeNumberInfo First;
  First.SetFirstVolume(true);
  for (const auto& C : Cases) {
    TAWSpanningOptions S;
    S.SetCustomVolumeSize(100000);
    S.SetVolumeSize(C.Size);
    EXPECT_EQ(S.GetVolumeSize(Middle), C.Bytes) << "size " << int(C.Size);
    // Without a first-volume size the first volume follows VolumeSize too.
    EXPECT_EQ(S.GetVolumeSize(First), C.Bytes) << "size " << int(C.Size);
    // Once FirstVolumeSize is non-zero, only the first volume takes it and every other volume
    // still follows VolumeSize.
    S.SetFirstVolumeSize(777777);
    EXPECT_EQ(S.GetVolumeSize(First), 777777);
    EXPECT_EQ(S.GetVolumeSize(Middle), C.Bytes);
  }
}

// Each field is set to a non-default value, and CustomVolumeSize is kept above the 65536 floor so
// that it is stored unchanged.
TEST(SpanningOptions, AssignCopiesAllFiveFields) {
  TAWSpanningOptions Source;
  Source.SetAdvancedNaming(true);
  Source.SetFirstVolumeSize(123);
  Source.SetVolumeSize(vs650MB);
  Source.SetCustomVolumeSize(999999);
  Source.FSaveDirToFirstVolume = true;
  TArkwell A;
  A.SetSpanningOptions(Source);
  TAWSpanningOptions& S = A.SpanningOptions();
  EXPECT_TRUE(S.AdvancedNaming());
  EXPECT_EQ(S.FirstVolumeSize(), 123);
  EXPECT_EQ(S.VolumeSize(), vs650MB);
  EXPECT_EQ(S.CustomVolumeSize(), 999999);
  EXPECT_TRUE(S.FSaveDirToFirstVolume);
}

TEST(VolumeNumberInfo, FirstLastAndNumbered) {
  TAWVolumeNumberInfo V;
  EXPECT_FALSE(V.FirstVolume());
  EXPECT_FALSE(V.LastVolume());

  V.SetVolumeNumber(4);
  // A plain volume number makes the kind vnkCustom.
  EXPECT_EQ(V.VolumeKind(), vnkCustom);
  EXPECT_EQ(V.VolumeNumber(), 4);

  // The last volume by kind while its number is unknown, by number once it is known.
  V.SetLastVolume(true);
  EXPECT_EQ(V.VolumeKind(), vnkLast);
  // Before a last number is known, the last volume reports the number -1.
  EXPECT_EQ(V.VolumeNumber(), -1);
  EXPECT_TRUE(V.LastVolume());
  V.SetLastVolumeNumber(6);
  // Once the last number is 6, the stored number -1 no longer reads as the last volume.
  EXPECT_FALSE(V.LastVolume());
  V.SetLastVolume(true);
  // Marking the volume as last again now takes the known last number as its own.
  EXPECT_EQ(V.VolumeNumber(), 6);
  EXPECT_TRUE(V.LastVolume());

  V.SetFirstVolume(true);
  EXPECT_EQ(V.VolumeKind(), vnkFirst);
  EXPECT_TRUE(V.FirstVolume());
  // Marking the volume as first replaces being last.
  EXPECT_FALSE(V.LastVolume());

  // Writing False changes nothing.
  V.SetFirstVolume(false);
  V.SetLastVolume(false);
  // The first volume's number is 0.
  EXPECT_EQ(V.VolumeNumber(), 0);
  EXPECT_EQ(V.VolumeKind(), vnkFirst);

  // Init clears the kind, the number and the last number together.
  V.Init();
  EXPECT_EQ(V.VolumeKind(), vnkUnknown);
  EXPECT_EQ(V.VolumeNumber(), -1);
  EXPECT_EQ(V.LastVolumeNumber(), -1);
}

TEST(VolumeNumberInfo, IsEqualTo) {
  // Last defaults to -1, so a volume built with only N has no known last number.
  auto Numbered = [](int32_t N, int32_t Last = -1) {
    TAWVolumeNumberInfo V;
    V.SetLastVolumeNumber(Last);
    V.SetVolumeNumber(N);
    return V;
  };
  auto LastByKind = [] {
    TAWVolumeNumberInfo V;
    V.SetLastVolume(true);
    return V;
  };
  TAWVolumeNumberInfo Unknown;
  struct TCase {
    const char* What;
    TAWVolumeNumberInfo A, B;
    bool Equal;
  };
  const TCase Cases[] = {
      {"same number", Numbered(2), Numbered(2), true},
      {"other number", Numbered(2), Numbered(3), false},
      {"first and first", Numbered(0), Numbered(0, 5), true},
      {"first and second", Numbered(0), Numbered(1), false},
      {"last by kind and last by number", LastByKind(), Numbered(5, 5), true},
      {"last by kind and a middle one", LastByKind(), Numbered(3, 5), false},
      {"last by number and last by kind", Numbered(5, 5), LastByKind(), true},
      {"unknown and unknown", Unknown, Unknown, true},
      {"unknown and numbered", Unknown, Numbered(3), false},
  };
  for (const auto& C : Cases) EXPECT_EQ(C.A.IsEqualTo(C.B), C.Equal) << C.What;
}

}  // namespace
}  // namespace arkwell
