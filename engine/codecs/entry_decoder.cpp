// The decoders of the methods this build reads: stored (0) and deflate (8) always, the others
// when the build has their libraries (method_decoders.h).
#include "engine/codecs/entry_decoder.h"

#include <algorithm>
#include <cstring>

#include "engine/codecs/inflate_stream.h"
#include "engine/codecs/method_decoders.h"

namespace arkwell {

namespace {

// Stores nothing of its own: it hands back the current piece as it is, at most Capacity bytes per
// Decode call, and never reports dsEnd, so the entry ends only when its input stops coming.
class TStoredDecoder final : public TEntryDecoder {
 public:
  bool CopiesInput() const override { return true; }
  void SetInput(const uint8_t* Data, size_t Length) override {
    FInput = Data;
    FLeft = Length;
  }
  // With a piece of 100 bytes and Capacity 64, the first call copies 64 and returns dsMore, the
  // second copies 36 and returns dsNeedInput; an empty piece gives Produced 0 and dsNeedInput at
  // once.
  TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced) override {
    Produced = std::min(Capacity, FLeft);
    if (Produced > 0) std::memcpy(Out, FInput, Produced);
    FInput += Produced;
    FLeft -= Produced;
    FTotalOut += Produced;
    return FLeft > 0 ? TDecodeStatus::dsMore : TDecodeStatus::dsNeedInput;
  }
  uint64_t TotalOut() const override { return FTotalOut; }

 private:
  const uint8_t* FInput = nullptr;
  size_t FLeft = 0;
  uint64_t FTotalOut = 0;
};

// Deflate through TInflateStream, whose results map one to one (inflate_stream.h).
class TDeflateDecoder final : public TEntryDecoder {
 public:
  bool Opened() const override { return FStream.Opened(); }
  void SetInput(const uint8_t* Data, size_t Length) override { FStream.SetInput(Data, Length); }
  // Maps TInflateStream's result to the chain's status; irError also covers a stream that never
  // opened, since TInflateStream returns it for that case too.
  TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced) override {
    switch (FStream.Inflate(Out, Capacity, Produced)) {
      case irOk:
        // Room left over and no input left: the piece gave all it had.
        return Produced < Capacity && FStream.InputLeft() == 0 ? TDecodeStatus::dsNeedInput
                                                                : TDecodeStatus::dsMore;
      case irInputEnd: return TDecodeStatus::dsNeedInput;
      case irStreamEnd: return TDecodeStatus::dsEnd;
      case irError: break;
    }
    return TDecodeStatus::dsError;
  }
  uint64_t TotalOut() const override { return FStream.TotalOut(); }

 private:
  TInflateStream FStream;
};

}  // namespace

// Returns null for any method this build lacks, so a caller must check before use; 20 and 93 both
// give a zstd decoder, and UncompSize reaches only the LZMA and PPMd decoders.
std::unique_ptr<TEntryDecoder> MakeEntryDecoder(uint16_t Method, [[maybe_unused]] int64_t UncompSize) {
  switch (Method) {
    case 0: return std::make_unique<TStoredDecoder>();
    case 8: return std::make_unique<TDeflateDecoder>();
#ifdef ARKWELL_HAVE_DEFLATE64
    case 9: return MakeDeflate64Decoder();
#endif
#ifdef ARKWELL_HAVE_BZIP2
    case 12: return MakeBzip2Decoder();
#endif
#ifdef ARKWELL_HAVE_LZMA
    case 14: return MakeLzmaDecoder(UncompSize);
    case 95: return MakeXzDecoder();
#endif
#ifdef ARKWELL_HAVE_ZSTD
    case 20:
    case 93: return MakeZstdDecoder();
#endif
#ifdef ARKWELL_HAVE_PPMD
    case 98: return MakePpmdDecoder(UncompSize);
#endif
    default: return nullptr;
  }
}

// The list must stay in increasing order because DecodesMethod binary-searches it; that is why 95
// sits under its own second LZMA block, after the zstd ids 20 and 93.
const std::vector<uint16_t>& DecodedMethods() {
  static const std::vector<uint16_t> Methods = {
    0, 8,
#ifdef ARKWELL_HAVE_DEFLATE64
    9,
#endif
#ifdef ARKWELL_HAVE_BZIP2
    12,
#endif
#ifdef ARKWELL_HAVE_LZMA
    14,
#endif
#ifdef ARKWELL_HAVE_ZSTD
    20, 93,
#endif
#ifdef ARKWELL_HAVE_LZMA
    95,
#endif
#ifdef ARKWELL_HAVE_PPMD
    98,
#endif
  };
  return Methods;
}

// Names more methods than this build decodes, so a name does not imply a decoder; ids missing from
// the table, such as 7 or 11, give null.
const char16_t* MethodName(uint16_t Method) {
  // 20 is the id zstd had before 93; 99 stays when no AES block names the real method.
  struct TName {
    uint16_t Method;
    const char16_t* Name;
  };
  static constexpr TName Names[] = {
      {0, u"stored"},     {1, u"Shrink"},     {2, u"Reduce"},   {3, u"Reduce"},    {4, u"Reduce"},
      {5, u"Reduce"},     {6, u"Implode"},    {8, u"deflate"},  {9, u"Deflate64"}, {10, u"PKWARE Implode"},
      {12, u"bzip2"},     {14, u"LZMA"},      {18, u"IBM TERSE"}, {19, u"IBM LZ77"}, {20, u"zstd"},
      {93, u"zstd"},      {94, u"MP3"},       {95, u"xz"},      {96, u"JPEG"},     {97, u"WavPack"},
      {98, u"PPMd"},      {99, u"AES"},
  };
  // A linear scan is enough for a table of 22 entries and leaves the table free of any ordering
  // rule.
  for (const TName& N : Names)
    if (N.Method == Method) return N.Name;
  return nullptr;
}

// Correct only while DecodedMethods stays sorted; with deflate only, 8 is found and 9 is not.
bool DecodesMethod(uint16_t Method) {
  const std::vector<uint16_t>& M = DecodedMethods();
  return std::binary_search(M.begin(), M.end(), Method);
}

}  // namespace arkwell
