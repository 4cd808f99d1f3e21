// Reads the first entry of a fixture archive for the crypto tests.
#include "tests/crypto/fixture_entry.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/text.h"
#include "tests/support/temp_dir.h"

namespace arkwell::test {

namespace {

std::string ReadFixture(const std::string& Name) {
  return ReadFileBytes(Utf8ToUtf16(std::string(ARKWELL_TEST_DATA) + "/crypto/" + Name));
}

class TCursor {
 public:
  TCursor(const std::string& Bytes, size_t Pos) : FBytes(Bytes), FPos(Pos) {}
  // Checks FPos against the size first, so the unsigned FBytes.size() - FPos cannot wrap when the
  // cursor is past the end.
  bool Has(size_t N) const { return FPos <= FBytes.size() && N <= FBytes.size() - FPos; }
  // Reads Bytes bytes low byte first. For example, 50 4B 01 02 gives 0x02014B50. It throws before
  // moving when fewer remain.
  uint32_t U(int Bytes) {
    if (!Has(static_cast<size_t>(Bytes))) throw std::out_of_range("fixture record cut short");
    uint32_t V = 0;
    for (int I = 0; I < Bytes; ++I) V |= static_cast<uint32_t>(static_cast<uint8_t>(FBytes[FPos + I])) << (8 * I);
    FPos += static_cast<size_t>(Bytes);
    return V;
  }
  uint16_t U16() { return static_cast<uint16_t>(U(2)); }
  uint32_t U32() { return U(4); }
  void Skip(size_t N) {
    if (!Has(N)) throw std::out_of_range("fixture record cut short");
    FPos += N;
  }
  size_t Pos() const { return FPos; }

 private:
  // A reference: the cursor must not outlive the string it walks.
  const std::string& FBytes;
  size_t FPos;
};

// Reads the central header at C (leaving C on the next one) and, into R, the entry it names.
void ParseCentral(const std::string& Zip, TCursor& C, TFixtureEntry& R) {
  if (C.U32() != 0x02014B50) throw std::runtime_error("no central header");
  // Skips version made by and version needed. The later skips pass time and date, then disk start,
  // internal and external attributes.
  C.Skip(4);
  R.Flags = C.U16();
  R.Method = C.U16();
  C.Skip(4);
  R.Crc32 = C.U32();
  const uint32_t CompSize = C.U32();
  R.UncompressedSize = C.U32();
  const uint16_t NameLength = C.U16(), ExtraLength = C.U16(), CommentLength = C.U16();
  C.Skip(8);
  const uint32_t LocalOffset = C.U32();
  C.Skip(NameLength);
  const size_t ExtraEnd = C.Pos() + ExtraLength;
  // Walks the extra field block by block. The AES block holds a version, two skipped vendor bytes,
  // a strength byte and the real method, and anything past its 7 bytes is skipped.
  while (C.Pos() + 4 <= ExtraEnd) {
    const uint16_t Id = C.U16(), Size = C.U16();
    if (Id == 0x9901 && Size >= 7) {
      R.AesVersion = C.U16();
      C.Skip(2);
      R.AesStrength = static_cast<uint8_t>(C.U(1));
      R.AesMethod = C.U16();
      C.Skip(Size - 7u);
    } else {
      C.Skip(Size);
    }
  }
  // Moves to the end of the extra field plus the comment, so C stands on the next central header.
  C.Skip(ExtraEnd - C.Pos() + CommentLength);

  TCursor L(Zip, LocalOffset);
  if (L.U32() != 0x04034B50) throw std::runtime_error("no local header");
  L.Skip(2);
  R.LocalFlags = L.U16();
  L.Skip(2);
  R.LocalModTime = L.U16();
  L.Skip(2);
  R.LocalCrc32 = L.U32();
  L.Skip(8);
  const uint16_t LocalName = L.U16(), LocalExtra = L.U16();
  L.Skip(static_cast<size_t>(LocalName) + LocalExtra);
  // The size comes from the central header, because the local one may hold zeros when flag bit 3
  // is set.
  if (!L.Has(CompSize)) throw std::runtime_error("entry data cut short");
  R.Data = Zip.substr(L.Pos(), CompSize);
}

TFixtureEntry Parse(const std::string& Zip, bool FirstEncrypted) {
  // The last end-record signature in the file. Its entry count sits at offset 10, after the
  // signature and three 2-byte fields, and the directory offset follows a skipped 4-byte size.
  const size_t End = Zip.rfind(std::string("PK\x05\x06", 4));
  if (End == std::string::npos) throw std::runtime_error("no end record");
  TCursor E(Zip, End + 10);
  const uint16_t Count = E.U16();
  E.Skip(4);
  TCursor C(Zip, E.U32());
  for (uint16_t Index = 0; Index < Count; ++Index) {
    TFixtureEntry R;
    ParseCentral(Zip, C, R);
    // Without FirstEncrypted the first entry is returned; with it, the first one whose flag bit 0
    // is set.
    if (!FirstEncrypted || (R.Flags & 1)) return R;
  }
  throw std::runtime_error("no such entry");
}

}  // namespace

TFixtureEntry ReadFixtureEntry(const std::string& Name) {
  try {
    return Parse(ReadFixture(Name), false);
  } catch (const std::exception& E) {
    ADD_FAILURE() << Name << ": " << E.what();
    return {};
  }
}

bool ReadPeerCorpusEntry(const std::string& RelativePath, TFixtureEntry& Entry) {
  std::string Zip;
  try {
    Zip = ReadFileBytes(Utf8ToUtf16(std::string(ARKWELL_PEER_CORPUS) + "/" + RelativePath));
  } catch (const std::exception&) {
    return false;
  }
  try {
    Entry = Parse(Zip, true);
  } catch (const std::exception& E) {
    ADD_FAILURE() << RelativePath << ": " << E.what();
    Entry = {};
  }
  return true;
}

std::string FixturePlainText() { return ReadFixture("plain.txt"); }

std::string InflateRaw(const std::string& Deflated, size_t ExpectedSize) {
  // One spare byte beyond the expected size, so output longer than recorded comes out with the
  // wrong length instead of being cut to size.
  std::string Out(ExpectedSize + 1, '\0');
  z_stream Z{};
  // Negative window bits make zlib read raw deflate with no header or checksum.
  if (inflateInit2(&Z, -MAX_WBITS) != Z_OK) return {};
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Deflated.data()));
  Z.avail_in = static_cast<uInt>(Deflated.size());
  Z.next_out = reinterpret_cast<Bytef*>(Out.data());
  Z.avail_out = static_cast<uInt>(Out.size());
  const int Rc = inflate(&Z, Z_FINISH);
  const size_t Produced = Out.size() - Z.avail_out;
  inflateEnd(&Z);
  // Anything short of a finished stream, including a full buffer, yields an empty string.
  if (Rc != Z_STREAM_END) return {};
  Out.resize(Produced);
  return Out;
}

}  // namespace arkwell::test
