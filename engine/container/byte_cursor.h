// Bounds-checked little-endian reading and writing of record fields in byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace arkwell {

// Reads fields in file order; reading past the end raises EReadError, as a short read from
// the stream would.
class TByteReader {
 public:
  TByteReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}

  size_t Position() const { return FPos; }
  size_t Remaining() const { return FSize - FPos; }

  uint8_t U8() {
    Need(1);
    return FData[FPos++];
  }
  uint16_t U16() {
    Need(2);
    uint16_t V = static_cast<uint16_t>(FData[FPos] | (FData[FPos + 1] << 8));
    FPos += 2;
    return V;
  }
  uint32_t U32() {
    Need(4);
    uint32_t V = static_cast<uint32_t>(FData[FPos]) | (static_cast<uint32_t>(FData[FPos + 1]) << 8) |
                 (static_cast<uint32_t>(FData[FPos + 2]) << 16) |
                 (static_cast<uint32_t>(FData[FPos + 3]) << 24);
    FPos += 4;
    return V;
  }
  uint64_t U64() {
    uint64_t Lo = U32();
    uint64_t Hi = U32();
    return Lo | (Hi << 32);
  }
  const uint8_t* Bytes(size_t Count) {
    Need(Count);
    const uint8_t* P = FData + FPos;
    FPos += Count;
    return P;
  }
  void Skip(size_t Count) { Bytes(Count); }

 private:
  void Need(size_t Count) const {
    if (Count > FSize - FPos) throw EReadError(u"Stream read error");
  }

  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// Appends fields to a byte vector in file order.
class TByteWriter {
 public:
  explicit TByteWriter(std::vector<uint8_t>& Out) : FOut(Out) {}

  void U8(uint8_t V) { FOut.push_back(V); }
  void U16(uint16_t V) {
    FOut.push_back(static_cast<uint8_t>(V));
    FOut.push_back(static_cast<uint8_t>(V >> 8));
  }
  void U32(uint32_t V) {
    for (int i = 0; i < 4; ++i) FOut.push_back(static_cast<uint8_t>(V >> (8 * i)));
  }
  void U64(uint64_t V) {
    U32(static_cast<uint32_t>(V));
    U32(static_cast<uint32_t>(V >> 32));
  }
  void Bytes(const void* Data, size_t Count) {
    if (Count == 0) return;
    const uint8_t* P = static_cast<const uint8_t*>(Data);
    FOut.insert(FOut.end(), P, P + Count);
  }

 private:
  std::vector<uint8_t>& FOut;
};

}  // namespace arkwell
