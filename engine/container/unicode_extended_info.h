// The Unicode name block (extra field 0x554E): "NUCX", a UTF-16 length, the UTF-16LE name.
#pragma once

#include <cstdint>

#include "platform/aw_types.h"
#include "platform/stream.h"

namespace arkwell {

constexpr int32_t UnicodeNameSignature = 0x5843554E;  // "NUCX"

class TUnicodeExtendedInfo {
 public:
  // Parses Size bytes of block data; true when they hold a complete name block.
  bool Load(const uint8_t* Data, int32_t Size);
  // Reads the block from the start of Stream. A wrong signature, or a length that promises
  // more characters than the stream holds, returns false and leaves FName unchanged.
  bool LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;

  AWString FName;
  int32_t FAdditionalSignature = 0;
};

}  // namespace arkwell
