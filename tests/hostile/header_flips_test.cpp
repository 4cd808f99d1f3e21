// Every bit of every header field, flipped one at a time, in a small archive that holds each
// kind of entry the reader knows (stored, deflated, sizes in a data descriptor, Zip64 block,
// folder, classic and AES encryption). Whatever a flip does, the archive is refused, or entries
// fail, or they come out with their true content: never a crash, another kind of error, a
// file outside the destination, or damaged data passed as good.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/codecs/aes_transform.h"
#include "engine/codecs/classic_cipher.h"
#include "engine/container/dir_item.h"
#include "tests/hostile/hostile_rig.h"
#include "tests/support/encrypted_payload.h"
#include "tests/support/zip_writer.h"

namespace arkwell::test {
namespace {

struct TField {
  const char* Name;
  uint64_t Offset;  // within its record
  uint64_t Length;
};

// The fixed parts of the records, field by field.
const TField LocalFields[] = {{"signature", 0, 4}, {"version needed", 4, 2}, {"flags", 6, 2},
                              {"method", 8, 2},    {"time", 10, 2},          {"date", 12, 2},
                              {"crc", 14, 4},      {"compressed size", 18, 4}, {"size", 22, 4},
                              {"name length", 26, 2}, {"extra length", 28, 2}};
const TField CentralFields[] = {{"signature", 0, 4},        {"version made by", 4, 2}, {"version needed", 6, 2},
                                {"flags", 8, 2},            {"method", 10, 2},         {"time", 12, 2},
                                {"date", 14, 2},            {"crc", 16, 4},            {"compressed size", 20, 4},
                                {"size", 24, 4},            {"name length", 28, 2},    {"extra length", 30, 2},
                                {"comment length", 32, 2},  {"disk start", 34, 2},     {"internal attributes", 36, 2},
                                {"external attributes", 38, 4}, {"local header offset", 42, 4}};
const TField EndFields[] = {{"signature", 0, 4},      {"disk", 4, 2},           {"directory disk", 6, 2},
                            {"entries on disk", 8, 2}, {"entries", 10, 2},      {"directory size", 12, 4},
                            {"directory offset", 16, 4}, {"comment length", 20, 2}};
const TField Zip64EndFields[] = {{"signature", 0, 4},         {"record size", 4, 8},   {"version made by", 12, 2},
                                 {"version needed", 14, 2},   {"disk", 16, 4},         {"directory disk", 20, 4},
                                 {"entries on disk", 24, 8},  {"entries", 32, 8},      {"directory size", 40, 8},
                                 {"directory offset", 48, 8}};
const TField LocatorFields[] = {{"signature", 0, 4}, {"zip64 end disk", 4, 4}, {"zip64 end offset", 8, 8},
                                {"disks", 16, 4}};
const TField DescriptorFields[] = {{"signature", 0, 4}, {"crc", 4, 4}, {"compressed size", 8, 4}, {"size", 12, 4}};

struct TSample {
  std::string Bytes;
  std::set<std::string> Contents;
  // Absolute byte ranges of every header field, with a label for messages.
  std::vector<std::pair<std::string, TField>> Fields;
};

void AddRecord(TSample& S, const std::string& Label, uint64_t At, const TField* Fields, size_t Count) {
  for (size_t I = 0; I < Count; ++I)
    S.Fields.push_back({Label + " " + Fields[I].Name, {Fields[I].Name, At + Fields[I].Offset, Fields[I].Length}});
}

// Entries: stored; deflated in a folder; deflated with a signed data descriptor; stored with
// Zip64 blocks in both headers; a folder. The end has a Zip64 record and locator.
TSample PlainSample() {
  TSample S;
  const std::string A = "alpha: stored text\n", B = std::string(300, 'b') + "deflated\n", C = "gamma via descriptor\n",
                    D = "delta with zip64 blocks\n";
  TZipBuilder Z;
  Z.AddStored("a.txt", A).AddDeflated("dir/b.txt", B);
  TZipEntry EC{.Name = "c.txt", .Data = C, .Deflate = true, .Flags = 8, .Descriptor = TDescriptorKind::dkSigned};
  Z.Add(EC);
  TZipEntry ED{.Name = "d.txt", .Data = D, .Zip64Local = true, .Zip64Central = true};
  Z.Add(ED);
  Z.AddFolder("e/");
  Z.Options().Zip64End = TZip64EndMode::zeAlways;
  S.Bytes = Z.Build();
  S.Contents = {A, B, C, D, ""};
  const TZipLayout& L = Z.Layout();
  for (size_t I = 0; I < Z.Entries().size(); ++I) {
    const std::string Tag = "entry " + std::to_string(I);
    AddRecord(S, Tag + " local", L.LocalHeaderOffsets[I], LocalFields, std::size(LocalFields));
    AddRecord(S, Tag + " central", L.CentralHeaderOffsets[I], CentralFields, std::size(CentralFields));
    // Names and extra blocks: the bytes behind each fixed part.
    const TZipEntry& E = Z.Entries()[I];
    const uint64_t LocalVar = E.Name.size() + (E.Zip64Local ? 20 : 0) + E.LocalExtra.size();
    const uint64_t CentralVar = E.Name.size() + (E.Zip64Central ? 28 : 0) + E.CentralExtra.size();
    S.Fields.push_back({Tag + " local name+extra", {"name+extra", L.LocalHeaderOffsets[I] + 30, LocalVar}});
    S.Fields.push_back({Tag + " central name+extra", {"name+extra", L.CentralHeaderOffsets[I] + 46, CentralVar}});
  }
  // The descriptor ends where the next local header starts.
  AddRecord(S, "entry 2 descriptor", L.LocalHeaderOffsets[3] - 16, DescriptorFields, std::size(DescriptorFields));
  AddRecord(S, "zip64 end", *L.Zip64EndOffset, Zip64EndFields, std::size(Zip64EndFields));
  AddRecord(S, "locator", *L.LocatorOffset, LocatorFields, std::size(LocatorFields));
  AddRecord(S, "end", *L.EndRecordOffset, EndFields, std::size(EndFields));
  return S;
}

// One classic and one AES-256 (AE-2) entry, both stored.
TSample EncryptedSample() {
  TSample S;
  const std::string P = "classic secret\n", Q = "aes secret, a little longer\n";
  TZipBuilder Z;
  Z.Add({.Name = "p.txt", .Data = P, .Payload = ClassicPayload(HostilePassword, P, Crc32Of(P)), .Flags = 1});
  const std::string Block = AesBlock(2, 3, 0);
  TZipEntry EQ{.Name = "q.txt", .Data = Q, .Payload = AESPayload(HostilePassword, Q), .Method = AESCompressionMethod, .Flags = 1,
               .ExtractVersion = 51, .LocalExtra = Block, .CentralExtra = Block};
  EQ.Local.Crc = 0;
  EQ.Central.Crc = 0;
  Z.Add(EQ);
  S.Bytes = Z.Build();
  S.Contents = {P, Q};
  const TZipLayout& L = Z.Layout();
  for (size_t I = 0; I < Z.Entries().size(); ++I) {
    const std::string Tag = "encrypted entry " + std::to_string(I);
    const TZipEntry& E = Z.Entries()[I];
    AddRecord(S, Tag + " local", L.LocalHeaderOffsets[I], LocalFields, std::size(LocalFields));
    AddRecord(S, Tag + " central", L.CentralHeaderOffsets[I], CentralFields, std::size(CentralFields));
    S.Fields.push_back({Tag + " local name+extra", {"name+extra", L.LocalHeaderOffsets[I] + 30, E.Name.size() + E.LocalExtra.size()}});
    S.Fields.push_back({Tag + " central name+extra", {"name+extra", L.CentralHeaderOffsets[I] + 46, E.Name.size() + E.CentralExtra.size()}});
    // The encryption header: classic's 12 bytes, or the AES salt and verifier.
    S.Fields.push_back({Tag + " encryption header", {"encryption header", L.LocalHeaderOffsets[I] + 30 + E.Name.size() + E.LocalExtra.size(), I == 0 ? 12u : 18u}});
  }
  AddRecord(S, "encrypted end", *L.EndRecordOffset, EndFields, std::size(EndFields));
  return S;
}

// Windows builds run under Wine in the test command, where each run costs about ten times as
// much: there every byte gets one of its bits flipped, a different one from byte to byte.
#ifdef _WIN32
constexpr int BitStep = 8;
int FirstBit(uint64_t Byte) { return static_cast<int>(Byte % 8); }
#else
constexpr int BitStep = 1;
int FirstBit(uint64_t) { return 0; }
#endif

void FlipEveryBit(const TSample& S, bool Extract) {
  // The unflipped archive gives every content back.
  const TRunOutcome Sound = RunHostile(S.Bytes);
  ASSERT_TRUE(Sound.Opened);
  ASSERT_EQ(OnlyKnownContents(Sound, S.Contents), "");
  ASSERT_EQ(Sound.ReadBack.size(), S.Contents.size());

  // Reading every entry back is the content check; extraction adds the file system and
  // the test pass, where a flip can change a name or where the data lies.
  TRunOptions Options;
  Options.Extract = Extract;
  Options.Test = Extract;
  for (const auto& [Label, F] : S.Fields)
    for (uint64_t Byte = F.Offset; Byte < F.Offset + F.Length; ++Byte)
      for (int Bit = FirstBit(Byte); Bit < 8; Bit += BitStep) {
        std::string Bytes = S.Bytes;
        Bytes[Byte] ^= static_cast<char>(1 << Bit);
        const TRunOutcome Out = RunHostile(Bytes, Options);
        ASSERT_EQ(OnlyKnownContents(Out, S.Contents), "") << Label << ", byte " << Byte << " bit " << Bit;
      }
}

TEST(HeaderFlips, PlainEntriesReadBackTrueOrFail) { FlipEveryBit(PlainSample(), false); }
TEST(HeaderFlips, EncryptedEntriesReadBackTrueOrFail) { FlipEveryBit(EncryptedSample(), false); }

// Extraction to disk on every flip of the fields that decide names and where data lies.
TEST(HeaderFlips, ExtractionStaysInsideAndTrue) {
  const TSample S = PlainSample();
  TSample Narrow = S;
  Narrow.Fields.clear();
  for (const auto& Field : S.Fields) {
    const std::string N = Field.second.Name;
    if (N == "flags" || N == "name length" || N == "extra length" || N == "name+extra" || N == "local header offset" ||
        N == "compressed size" || N == "external attributes")
      Narrow.Fields.push_back(Field);
  }
  FlipEveryBit(Narrow, true);
}

}  // namespace
}  // namespace arkwell::test
