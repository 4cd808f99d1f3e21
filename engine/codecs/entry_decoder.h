// TEntryDecoder: turns one entry's compressed bytes into its data, piece by piece. Every
// compression method the reader decodes is one of these, and the decoding chain drives them
// all alike, on one thread or on a thread of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace arkwell {

// What one Decode call did.
enum class TDecodeStatus {
  dsMore,       // call again: the output space was filled, or input is left
  dsNeedInput,  // the input given is used up (or the data ended without its end marker):
                // give the next piece; the reader's size and CRC checks judge the result
  dsEnd,        // the method's own end marker came: nothing more will come out
  dsError,      // the data is damaged; every later call says so again
};

class TEntryDecoder {
 public:
  virtual ~TEntryDecoder() = default;
  // False when the decoder could not be set up; Decode then returns dsError.
  virtual bool Opened() const { return true; }
  // Stored data: the chain sends the input to its sink as it is, without a copy through
  // Decode (which still works).
  virtual bool CopiesInput() const { return false; }
  // The next piece of the entry's compressed data, in order. Not copied: it must stay valid
  // until the decoder asks for more. Unused input of the previous piece is dropped.
  virtual void SetInput(const uint8_t* Data, size_t Length) = 0;
  // Decodes into Out[0, Capacity); Produced is the number of bytes written there.
  virtual TDecodeStatus Decode(uint8_t* Out, size_t Capacity, size_t& Produced) = 0;
  // Bytes produced over the whole entry.
  virtual uint64_t TotalOut() const = 0;
};

// A decoder for compression method Method of an entry of UncompSize bytes (-1: unknown), or
// null when this build decodes no such method.
std::unique_ptr<TEntryDecoder> MakeEntryDecoder(uint16_t Method, int64_t UncompSize = -1);
bool DecodesMethod(uint16_t Method);
// The methods this build decodes, in increasing order.
const std::vector<uint16_t>& DecodedMethods();
// The name other tools give Method ("bzip2", "LZMA", "PPMd", ...); null for one nobody names.
const char16_t* MethodName(uint16_t Method);

}  // namespace arkwell
