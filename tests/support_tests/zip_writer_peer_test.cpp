// TZipBuilder output must be read as intended by real ZIP readers: Python's zipfile and unzip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace arkwell::test {
namespace {

#ifndef _WIN32
// Builds each case archive with TZipBuilder, writes it to a temporary file and hands it to outside
// readers. A Python zipfile script must produce a listing equal to one derived from the builder's
// own entries and layout, and unzip -t must exit with the case's UnzipExit. Both tests share the
// PeerCases table; each case uses a fresh builder and overwrites the same case.zip. The tools run
// through std::system, so the tests skip when a tool is missing and are compiled out on Windows.
bool HaveTool(const std::string& Tool) {
  return std::system(("command -v " + Tool + " >/dev/null 2>&1").c_str()) == 0;
}

// std::system returns -1 when no shell could run; otherwise the child's exit code is taken from
// the wait status.
int ExitCode(int Status) { return Status == -1 ? -1 : WEXITSTATUS(Status); }

// Lists the archive as zipfile reads it, after testzip(): one line per entry with the name,
// the size, the CRC-32 of the data zipfile decoded, and the local header position.
const char* const ListScript = R"PY(
import sys, zipfile, zlib
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
if bad is not None:
    sys.exit('testzip failed on ' + bad)
out = []
for i in z.infolist():
    data = z.read(i)
    out.append('%s\t%d\t%08x\t%d' % (i.filename, len(data), zlib.crc32(data), i.header_offset))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)PY";

// Single quotes keep the shell from splitting or expanding the temporary path.
std::string Shell(const std::string& Path) { return "'" + Path + "'"; }

// A named setup, and the exit code unzip must give for the archive it produces.
struct TPeerCase {
  const char* What;
  std::function<void(TZipBuilder&)> Setup;
  int UnzipExit;  // unzip -t exit code: 1 is "warning" (stub bytes it had to account for)
};

// Repeating short lines, cut to exactly Size bytes, give deflate something compressible.
std::string Text(size_t Size) {
  std::string S;
  for (size_t I = 0; S.size() < Size; ++I) S += "line " + std::to_string(I % 37) + " of text\n";
  S.resize(Size);
  return S;
}

// Xorshift32 bytes from a fixed seed: the same on every run and hard to compress.
std::string Noise(size_t Size) {
  std::string S(Size, '\0');
  uint32_t X = 2463534242u;
  for (char& C : S) {
    X ^= X << 13;
    X ^= X >> 17;
    X ^= X << 5;
    C = static_cast<char>(X);
  }
  return S;
}

// A folder, a deflated file, a stored file and an empty stored file, covering both methods and a
// zero-length entry.
void ThreeFiles(TZipBuilder& B) {
  B.AddFolder("dir/");
  B.AddDeflated("dir/text.txt", Text(5000));
  B.AddStored("noise.bin", Noise(777));
  B.AddStored("empty.txt", "");
}

// Built once on first use and shared by both tests.
const std::vector<TPeerCase>& PeerCases() {
  static const std::vector<TPeerCase> Cases = {
      {"stored and deflated", ThreeFiles, 0},
      {"signed data descriptors",
       [](TZipBuilder& B) {
         ThreeFiles(B);
         for (TZipEntry& E : B.Entries()) E.Flags |= 0x0008;
       },
       0},
      {"unsigned data descriptors",
       [](TZipBuilder& B) {
         ThreeFiles(B);
         for (TZipEntry& E : B.Entries()) {
           E.Flags |= 0x0008;
           E.Descriptor = TDescriptorKind::dkUnsigned;
         }
       },
       0},
      {"Zip64 blocks in both headers and a forced Zip64 end",
       [](TZipBuilder& B) {
         ThreeFiles(B);
         for (TZipEntry& E : B.Entries()) E.Zip64Local = E.Zip64Central = true;
         B.Options().Zip64End = TZip64EndMode::zeAlways;
         B.Options().Zip64EndMarkers = true;
       },
       0},
      {"stub prefix, offsets from the file start",
       [](TZipBuilder& B) {
         ThreeFiles(B);
         B.SetPrefix("MZ" + std::string(4094, '\0'));
       },
       0},
      {"stub prefix, offsets from the archive start",
       [](TZipBuilder& B) {
         ThreeFiles(B);
         B.SetPrefix("MZ" + std::string(4094, '\0'), false);
       },
       1},
      {"UTF-8 names, Unicode path block, comments",
       [](TZipBuilder& B) {
         TZipEntry E;
         E.Name = "caf\xc3\xa9/\xf0\x9f\x98\x80.txt";
         // Bit 11 marks the name as UTF-8.
         E.Flags = 0x0800;
         E.Data = "smile";
         E.Comment = "entry comment";
         B.Add(E);
         TZipEntry P;
         P.Name = "M\x81ller.txt";  // code page 437
         // The same Unicode path block goes into both headers and carries the UTF-8 form of the
         // single-byte name.
         P.CentralExtra = P.LocalExtra = UnicodePathBlock(P.Name, "M\xc3\xbcller.txt");
         P.Data = "cp437";
         B.Add(P);
         B.SetComment("archive comment");
       },
       0},
  };
  return Cases;
}

// What the reader must report for the builder's entries (after Setup, before Build).
std::string ExpectedListing(TZipBuilder& B) {
  std::ostringstream Out;
  // Build fills Layout, whose LocalHeaderOffsets become the expected header positions.
  B.Build();
  for (size_t I = 0; I < B.Entries().size(); ++I) {
    const TZipEntry& E = B.Entries()[I];
    std::string Name = E.Name;
    if (Name == "M\x81ller.txt") Name = "M\xc3\xbcller.txt";  // zipfile honours 0x7075
    char Crc[9];
    // Same format as the script's %08x: lowercase and zero-padded to 8 digits.
    std::snprintf(Crc, sizeof Crc, "%08x", Crc32Of(E.Data));
    Out << Name << '\t' << E.Data.size() << '\t' << Crc << '\t'
        << B.Layout().LocalHeaderOffsets[I] << '\n';
  }
  return Out.str();
}
#endif

TEST(ZipWriterPeers, PythonZipfileReadsWhatWasBuilt) {
#ifdef _WIN32
  GTEST_SKIP() << "peer tools run on Linux only";
#else
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  TTempDir Dir;
  WriteFileBytes(Dir.File(u"list.py"), ListScript);
  for (const TPeerCase& C : PeerCases()) {
    SCOPED_TRACE(C.What);
    TZipBuilder B;
    C.Setup(B);
    B.WriteTo(Dir.File(u"case.zip"));
    const int Rc = std::system(("python3 " + Shell(Dir.FileUtf8("list.py")) + " " +
                                Shell(Dir.FileUtf8("case.zip")) + " > " +
                                Shell(Dir.FileUtf8("out.txt")))
                                   .c_str());
    // A nonzero exit means testzip found a bad entry or zipfile refused the archive, and the
    // listing would then mean nothing.
    ASSERT_EQ(ExitCode(Rc), 0);
    EXPECT_EQ(ReadFileBytes(Dir.File(u"out.txt")), ExpectedListing(B));
  }
#endif
}

TEST(ZipWriterPeers, UnzipTestsEveryEntry) {
#ifdef _WIN32
  GTEST_SKIP() << "peer tools run on Linux only";
#else
  if (!HaveTool("unzip")) GTEST_SKIP() << "unzip missing";
  TTempDir Dir;
  for (const TPeerCase& C : PeerCases()) {
    SCOPED_TRACE(C.What);
    TZipBuilder B;
    C.Setup(B);
    B.WriteTo(Dir.File(u"case.zip"));
    // -t tests every entry's data and -qq silences the output; only the exit code is compared.
    const int Rc = std::system(
        ("unzip -tqq " + Shell(Dir.FileUtf8("case.zip")) + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(ExitCode(Rc), C.UnzipExit);
  }
#endif
}

TEST(ZipWriterPeers, SeventyThousandEntriesReadByZipfile) {
#ifdef _WIN32
  GTEST_SKIP() << "peer tools run on Linux only";
#else
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  TTempDir Dir;
  TZipBuilder B;
  B.Reserve(70000);
  // Every 1000th entry holds "x" and the rest are empty, so f69000 has data and the last name is
  // f69999.
  for (int I = 0; I < 70000; ++I) B.AddStored("f" + std::to_string(I), I % 1000 ? "" : "x");
  B.WriteTo(Dir.File(u"many.zip"));
  const std::string Cmd = "python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                          "n=z.infolist(); print(len(n), n[-1].filename, z.read('f69000'))\" " +
                          Shell(Dir.FileUtf8("many.zip")) + " > " + Shell(Dir.FileUtf8("o.txt"));
  ASSERT_EQ(ExitCode(std::system(Cmd.c_str())), 0);
  // print shows the read bytes as b'x'.
  EXPECT_EQ(ReadFileBytes(Dir.File(u"o.txt")), "70000 f69999 b'x'\n");
#endif
}

}  // namespace
}  // namespace arkwell::test
