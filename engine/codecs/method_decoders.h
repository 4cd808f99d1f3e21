// The decoders of the methods beyond stored and deflate, each built when the build has its
// library (ARKWELL_HAVE_*); MakeEntryDecoder (entry_decoder.h) picks among them.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/codecs/entry_decoder.h"

namespace arkwell {

std::unique_ptr<TEntryDecoder> MakeBzip2Decoder();
// The ZIP form of LZMA: a 4-byte header (version, properties size), the 5 properties bytes,
// then the raw stream, ending at UncompSize bytes or at its end marker (flag bit 1).
std::unique_ptr<TEntryDecoder> MakeLzmaDecoder(int64_t UncompSize);
std::unique_ptr<TEntryDecoder> MakeXzDecoder();
std::unique_ptr<TEntryDecoder> MakeZstdDecoder();
std::unique_ptr<TEntryDecoder> MakeDeflate64Decoder();
// PPMd variant I rev. 1 as 7-Zip writes it: stops after UncompSize bytes (-1: unknown) or at
// its end marker.
std::unique_ptr<TEntryDecoder> MakePpmdDecoder(int64_t UncompSize);

}  // namespace arkwell
