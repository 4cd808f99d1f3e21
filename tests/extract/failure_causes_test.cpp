// Failures of extraction and testing that say their cause: unsupported methods by number and
// name, damaged data, and the system's reason when a folder or file cannot be made. Names and
// paths in them are written with the system's separators.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/codecs/entry_decoder.h"
#include "platform/format.h"
#include "platform/text.h"
#include "tests/extract/extract_rig.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace arkwell::test {
namespace {

namespace fs = std::filesystem;

// Builds small ZIP archives in memory whose entries each fail in one known way. It extracts or
// tests them through TExtractRig, answering every failure with Ignore, and compares the recorded
// native codes, entry names and messages against lists built the same way. SystemForm and
// CorruptMessage shape the expected names and messages, and ProcessAll runs only after the rig has
// opened an archive. A method table drives the first test, damaged entries the second, and
// obstacles on disk the third. Utf8Names is the ZIP general-purpose flag bit 11, which marks entry
// names as UTF-8.
constexpr uint16_t Utf8Names = 0x800;

// A "/"-separated path as the system writes it.
std::string SystemForm(std::string Path) {
  // On POSIX the preferred separator is '/' again, so the path comes back unchanged; on Windows
  // "reduce/1.txt" becomes "reduce\1.txt".
  for (char& C : Path)
    if (C == '/') C = static_cast<char>(fs::path::preferred_separator);
  return Path;
}

// The expected text of a native error 8 failure: the fixed prefix, the cause, and the code written
// with leading zeros.
std::string CorruptMessage(const std::string& Cause) {
  return "Invalid size or check sum of file or unsupported compression format: " + Cause +
         " - Native error: 00008";
}

// Extracts (or tests) every entry, answering each failure with Ignore.
void ProcessAll(TExtractRig& R, TAWProcessOperation Operation) {
  // Recording is switched on before the run so that each failure lands in R.Failures,
  // R.FailedNames and R.FailureMessages, which the tests compare.
  R.RecordFailures();
  // Both operations get the same mask, attributes and third argument, so extract and test see the
  // same entries.
  if (Operation == poExtract)
    R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  else
    R.A.TestFiles(u"*.*", DefaultSearchAttr, u"");
}

struct TMethodCase {
  uint16_t Method;
  int AesHolds;  // the method an AES block names, -1 for no block
  const char* Name;
  const char* Cause;  // when this build has no decoder for the method
  const char* Stream = nullptr;  // the stream name of a data error, when it has one
};

// Names mix nested folders with multi-byte UTF-8 so that the reported names also check separators
// and UTF-8 names. Method 99 appears twice, without and with an AES block, and methods 7, 200 and
// 65535 carry no name in their cause.
const TMethodCase MethodCases[] = {
    {1, -1, "shrink.txt", "method 1 (Shrink) is not supported"},
    {2, -1, "reduce/1.txt", "method 2 (Reduce) is not supported"},
    {3, -1, "reduce/2.txt", "method 3 (Reduce) is not supported"},
    {4, -1, "reduce/3.txt", "method 4 (Reduce) is not supported"},
    {5, -1, "reduce/4.txt", "method 5 (Reduce) is not supported"},
    {6, -1, "implode/\xC3\xADmplode.txt", "method 6 (Implode) is not supported"},
    {9, -1, "deflate64/gro\xC3\x9F.bin", "method 9 (Deflate64) is not supported", "Deflate64"},
    {10, -1, "pkware implode.txt", "method 10 (PKWARE Implode) is not supported"},
    {12, -1, "bzip2/\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5.txt", "method 12 (bzip2) is not supported", "bzip2"},
    {14, -1, "lzma/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "method 14 (LZMA) is not supported", "LZMA"},
    {18, -1, "terse.bin", "method 18 (IBM TERSE) is not supported"},
    {19, -1, "lz77.bin", "method 19 (IBM LZ77) is not supported"},
    {20, -1, "zstd-old.bin", "method 20 (zstd) is not supported", "zstd"},
    {93, -1, "zstd/\xC3\x9Cn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9.txt", "method 93 (zstd) is not supported", "zstd"},
    {94, -1, "song.mp3", "method 94 (MP3) is not supported"},
    {95, -1, "xz/\xCE\xBE.txt", "method 95 (xz) is not supported", "xz"},
    {96, -1, "photo.jpg", "method 96 (JPEG) is not supported"},
    {97, -1, "sound.wv", "method 97 (WavPack) is not supported"},
    {98, -1, "ppmd/\xE2\x82\xAC.txt", "method 98 (PPMd) is not supported", "PPMd"},
    {99, -1, "aes without its block.bin", "method 99 (AES) is not supported"},
    {99, 97, "aes/wavpack inside \xC3\xA5.bin", "method 97 (WavPack) is not supported"},
    {7, -1, "tokenize.bin", "method 7 is not supported"},
    {200, -1, "unknown/\xF0\x9F\x98\x80.bin", "method 200 is not supported"},
    {65535, -1, "max.bin", "method 65535 is not supported"},
};

TEST(FailureCauses, UnsupportedMethodsAreNamed) {
  TZipBuilder B;
  // Every row goes into one archive, so all rows are reported in table order only if the run keeps
  // going past each failure.
  for (const TMethodCase& C : MethodCases) {
    TZipEntry E;
    E.Name = C.Name;
    E.Data = "any bytes: the method alone decides";
    E.Method = C.Method;
    E.Flags = Utf8Names;
    // Method 99 entries also set flag bit 0, the encryption bit, as AES entries carry it.
    if (C.Method == 99) E.Flags |= 1;
    if (C.AesHolds >= 0) {
      // 51 is the version needed to extract that AES entries declare.
      E.ExtractVersion = 51;
      E.LocalExtra = E.CentralExtra = AesBlock(2, 3, static_cast<uint16_t>(C.AesHolds));
    }
    B.Add(E);
  }
  std::vector<std::string> Names, Messages;
  for (const TMethodCase& C : MethodCases) {
    Names.push_back(SystemForm(C.Name));
    // Bytes that are no stream of the method fail as damaged where the method is decoded.
    const uint16_t Method = C.AesHolds >= 0 ? static_cast<uint16_t>(C.AesHolds) : C.Method;
    // For example, method 12 in a build that decodes bzip2 expects "data error in bzip2 stream".
    // Without that decoder, or for a row with no Stream such as 94, the cause becomes "method 94
    // (MP3) is not supported by this stub".
    Messages.push_back(CorruptMessage(DecodesMethod(Method) && C.Stream
                                          ? "data error in " + std::string(C.Stream) + " stream"
                                          : std::string(C.Cause) + " by this stub"));
  }
  // Each operation gets a fresh rig over the same builder, so files left by extract cannot affect
  // test.
  for (TAWProcessOperation Operation : {poExtract, poTest}) {
    SCOPED_TRACE(Operation == poExtract ? "extract" : "test");
    TExtractRig R;
    R.Open(B);
    ProcessAll(R, Operation);
    // One failure per row, all with native code 8.
    EXPECT_EQ(R.Failures, std::vector<int32_t>(std::size(MethodCases), 8));
    EXPECT_EQ(R.FailedNames, Names);
    EXPECT_EQ(R.FailureMessages, Messages);
    // Either the destination was never made or it holds no files, so a failed entry leaves nothing
    // behind.
    EXPECT_TRUE(!fs::exists(fs::path(R.Dest)) || FilesUnder(R.Dest).empty());
  }
}

TEST(FailureCauses, DamagedDataIsNamed) {
  std::string Text;
  while (Text.size() < 150000) Text += "line " + std::to_string(Text.size()) + " of the text\n";
  // N is the true length, which the stored size-mismatch cause reports.
  const std::string N = std::to_string(Text.size());
  struct TCase {
    const char* Name;
    const char* Method;
    void (*Shape)(TZipEntry&);
    bool ChangeByte;  // one byte in the middle of the data, after building
    std::string Cause;
  };
  const TCase Cases[] = {
      {"stored/\xC3\xBCn\xC3\xAF.txt", "stored", [](TZipEntry&) {}, true, "CRC mismatch"},
      // Stored deflate blocks: the changed byte is data, not a code.
      {"deflated/donn\xC3\xA9\x65s.txt", "deflated", [](TZipEntry& E) { E.Payload = StoredBlocks(E.Data); },
       true, "CRC mismatch"},
      {"deflated/broken.txt", "deflated", [](TZipEntry& E) { E.Payload = std::string(300, '\xFF'); }, false,
       "data error in deflate stream"},
      {"gr\xC3\xB6\xC3\x9F\x65r.txt", "stored", [](TZipEntry& E) { E.Central.UncompSize = static_cast<uint32_t>(E.Data.size() + 7); },
       false, "size mismatch: " + N + " bytes instead of " + std::to_string(Text.size() + 7)},
      {"kleiner.txt", "deflated",
       [](TZipEntry& E) { E.Central.UncompSize = static_cast<uint32_t>(E.Data.size() - 7); }, false,
       "size mismatch: more than " + std::to_string(Text.size() - 7) + " bytes instead of " +
           std::to_string(Text.size() - 7)},
  };
  TZipBuilder B;
  for (const TCase& C : Cases) {
    TZipEntry E;
    E.Name = C.Name;
    E.Data = Text;
    // Shape runs after Data and the method are set, so it can replace the payload or a size before
    // the builder sees the entry.
    E.Deflate = std::string(C.Method) == "deflated";
    E.Flags = Utf8Names;
    C.Shape(E);
    B.Add(E);
  }
  // A good entry after the damaged ones shows that the run goes on, and it is the only file
  // extract should leave.
  B.AddStored("good.txt", "the run goes on");
  std::string Bytes = B.Build();
  std::vector<std::string> Names, Messages;
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const TCase& C = Cases[I];
    // The data start is the local header offset plus the 30-byte fixed header plus the name
    // length, which holds only while no local extra field is written. For example, a 12-byte name
    // at offset 0 puts the data at 42.
    const size_t DataAt = static_cast<size_t>(B.Layout().LocalHeaderOffsets[I]) + 30 + std::string(C.Name).size();
    // The +5 skips a stored deflate block's header (one byte of type bits, then LEN and NLEN), so
    // the flipped low bit lands in literal data in both rows and only the CRC catches it.
    if (C.ChangeByte) Bytes[DataAt + 5 + 1000] ^= 0x01;
    Names.push_back(SystemForm(C.Name));
    Messages.push_back(CorruptMessage(C.Cause));
  }
  for (TAWProcessOperation Operation : {poExtract, poTest}) {
    SCOPED_TRACE(Operation == poExtract ? "extract" : "test");
    TExtractRig R;
    R.Open(Bytes);
    ProcessAll(R, Operation);
    EXPECT_EQ(R.Failures, std::vector<int32_t>(std::size(Cases), 8));
    EXPECT_EQ(R.FailedNames, Names);
    EXPECT_EQ(R.FailureMessages, Messages);
    // Only extract writes: the damaged entries must leave no file, and the good one must remain.
    if (Operation == poExtract) {
      const std::map<std::string, std::string> Left = {{"good.txt", "the run goes on"}};
      EXPECT_EQ(FilesUnder(R.Dest), Left);
    }
  }
}

#ifndef _WIN32
// A tmpfs mounted read-only on Dir while it lives; only root may mount.
class TReadOnlyMount {
 public:
  // Mounting is tried only with effective UID 0; if it fails, FMounted stays false and the
  // destructor does nothing.
  explicit TReadOnlyMount(const std::string& Dir) : FDir(Dir) {
    FMounted = geteuid() == 0 && mount("tmpfs", Dir.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
  }
  ~TReadOnlyMount() {
    if (FMounted) umount(FDir.c_str());
  }
  // Copies are deleted so that exactly one object unmounts the folder.
  TReadOnlyMount(const TReadOnlyMount&) = delete;
  TReadOnlyMount& operator=(const TReadOnlyMount&) = delete;
  bool Mounted() const { return FMounted; }

 private:
  std::string FDir;
  bool FMounted = false;
};
#endif

// What stands where the extraction needs to write.
enum class TObstacle { FileAsFolder, FileAsEntryFolder, FolderAsFile, ReadOnlyFolder };

TEST(FailureCauses, TheSystemsReasonIsKept) {
  struct TCase {
    const char* What;
    TObstacle Obstacle;
    const char* Base;   // BaseDir under the temporary folder ("/"-separated)
    bool CreateDirs;
    const char* Entry;  // the one entry's name
    int32_t Native;
    const char* Template;  // the message before the reason; %s the path under the temporary folder
    const char* Path;
    // The read-only rows pick their reason at run time, from the mount or from chmod.
    const char* LinuxReason;  // nullptr: the read-only row's own
  };
  const TCase Cases[] = {
      {"the destination's folder is a file", TObstacle::FileAsFolder, "plain \xC3\xBC/out", true,
       "sub/numbers.txt", 20, "Cannot create directory \"%s\": ", "plain \xC3\xBC/out/sub/", "Not a directory"},
      {"the destination's folder is a file, no folders made", TObstacle::FileAsFolder, "plain \xC3\xBC/out", false,
       "sub/numbers.txt", 19, "Cannot create file \"%s\": ", "plain \xC3\xBC/out/numbers.txt", "Not a directory"},
      {"a file stands where the entry's folder goes", TObstacle::FileAsEntryFolder, "out", true,
       "sub \xC3\xBC/numbers.txt", 20, "Cannot create directory \"%s\": ", "out/sub \xC3\xBC/", "Not a directory"},
      {"a folder stands where the file goes", TObstacle::FolderAsFile, "out", true,
       "\xCE\xB4/\xCE\xB1\xCF\x81\xCE\xB9\xCE\xB8\xCE\xBC\xCE\xBF\xCE\xAF.txt", 19, "Cannot create file \"%s\": ",
       "out/\xCE\xB4/\xCE\xB1\xCF\x81\xCE\xB9\xCE\xB8\xCE\xBC\xCE\xBF\xCE\xAF.txt", "a folder of that name is in the way"},
      {"a read-only destination", TObstacle::ReadOnlyFolder, "read only/out", true, "sub/\xC3\xA9t\xC3\xA9.txt",
       20, "Cannot create directory \"%s\": ", "read only/out/sub/", nullptr},
      {"a read-only destination, no folders made", TObstacle::ReadOnlyFolder, "read only", false,
       "sub/\xC3\xA9t\xC3\xA9.txt", 19, "Cannot create file \"%s\": ", "read only/\xC3\xA9t\xC3\xA9.txt", nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TExtractRig R;
    const fs::path Temp(R.Temp.Path());
    // Windows never reads Reason, since it checks only the head and tail of the message.
    [[maybe_unused]] std::string Reason = C.LinuxReason ? C.LinuxReason : "";
    switch (C.Obstacle) {
      case TObstacle::FileAsFolder:
        // A file named "plain ü" stands where the base folder's parent must go. With CreateDirs
        // on, making "sub/" fails with 20; with it off, creating the file fails with 19.
        WriteFileBytes(R.Temp.File(u"plain \u00FC"), "a file");
        break;
      case TObstacle::FileAsEntryFolder:
        fs::create_directories(Temp / "out");
        WriteFileBytes(R.Temp.File(u"out/sub \u00FC"), "a file");
        break;
      case TObstacle::FolderAsFile:
        // A folder is made at the very path where the entry's file must be written.
        fs::create_directories(Temp / fs::path(Utf8ToUtf16(C.Path)));
        break;
      case TObstacle::ReadOnlyFolder:
        fs::create_directories(Temp / "read only");
        break;
    }
#ifdef _WIN32
    if (C.Obstacle == TObstacle::ReadOnlyFolder) continue;  // a folder's read-only bit does not stop Windows
#else
    // Root writes through permission bits: only a read-only file system stops it.
    const std::string ReadOnly = (Temp / "read only").string();
    // Mount is set only for root, and its destructor unmounts at the end of the iteration.
    std::unique_ptr<TReadOnlyMount> Mount;
    if (C.Obstacle == TObstacle::ReadOnlyFolder) {
      if (geteuid() == 0) {
        Mount = std::make_unique<TReadOnlyMount>(ReadOnly);
        Reason = Mount->Mounted() ? "Read-only file system" : "";
      } else {
        // Without root, removing write bits is enough to stop the folder's creation.
        chmod(ReadOnly.c_str(), 0555);
        Reason = "Permission denied";
      }
      // Root whose mount failed has no way to make the folder unwritable, so the row is skipped
      // with a note instead of failing.
      if (Reason.empty()) {
        std::printf("note: no read-only file system could be mounted; \"%s\" is not checked\n", C.What);
        continue;
      }
    }
#endif
    TZipBuilder B;
    TZipEntry E;
    E.Name = C.Entry;
    E.Data = "content";
    E.Flags = Utf8Names;
    B.Add(E);
    R.Open(B);
    // The base is joined through UTF-16 so that its non-ASCII parts keep their characters on every
    // platform.
    R.A.SetBaseDir((Temp / fs::path(Utf8ToUtf16(C.Base))).u16string());
    // With CreateDirs off, the entry's folder is dropped and the file goes straight into the base,
    // as the second row's path shows.
    R.A.Options().SetCreateDirs(C.CreateDirs);
    ProcessAll(R, poExtract);
    // ASSERT rather than EXPECT, since FailureMessages[0] is read below.
    ASSERT_EQ(R.Failures, std::vector<int32_t>{C.Native});
    EXPECT_EQ(R.FailedNames, std::vector<std::string>{SystemForm(C.Entry)});
    const std::string Path = Utf16ToUtf8(R.Temp.Path()) + SystemForm(C.Path);
    // For the first row, Head reads: Cannot create directory "<temp>plain ü/out/sub/": followed by
    // a space.
    const std::string Head = Utf16ToUtf8(Format(Utf8ToUtf16(C.Template), {Utf8ToUtf16(Path)}));
    // Native 19 gives " - Native error: 00019".
    const std::string Tail = " - Native error: 000" + std::to_string(C.Native);
    const std::string& Message = R.FailureMessages[0];
#ifdef _WIN32
    // The system's words differ between Windows versions and Wine: only that they are there.
    EXPECT_TRUE(Message.starts_with(Head) && Message.ends_with(Tail) && Message.size() > Head.size() + Tail.size())
        << Message;
#else
    EXPECT_EQ(Message, Head + Reason + Tail);
    // Write permission is given back so that the temporary folder can be removed afterwards.
    if (C.Obstacle == TObstacle::ReadOnlyFolder && !Mount) chmod(ReadOnly.c_str(), 0755);
#endif
  }
}

}  // namespace
}  // namespace arkwell::test
