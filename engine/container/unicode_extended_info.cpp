// Reading and writing the Unicode name block.
#include "engine/container/unicode_extended_info.h"

#include <vector>

#include "engine/container/byte_cursor.h"

namespace arkwell {

// A null or empty buffer gives an empty stream, so LoadFromStream returns false. LoadFromStream
// seeks to 0 itself, so the write position does not matter.
bool TUnicodeExtendedInfo::Load(const uint8_t* Data, int32_t Size) {
  TMemoryStream M;
  if (Size > 0 && Data != nullptr) M.WriteBuffer(Data, Size);
  return LoadFromStream(M);
}

bool TUnicodeExtendedInfo::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  uint8_t Head[8];
  if (Stream.Read(Head, 4) != 4) return false;
  TByteReader R(Head, 4);
  // The signature is stored before it is checked, so a mismatch still leaves it in
  // FAdditionalSignature.
  FAdditionalSignature = static_cast<int32_t>(R.U32());
  if (FAdditionalSignature != UnicodeNameSignature) return false;
  if (Stream.Read(Head + 4, 4) != 4) return false;
  TByteReader L(Head + 4, 4);
  uint32_t Length = L.U32();
  // A length the data cannot hold is rejected rather than padded with undefined characters.
  int64_t Available = Stream.Size() - Stream.Position();
  // The length counts UTF-16 code units and is doubled in 64 bits, so a huge length cannot
  // overflow the comparison.
  if (static_cast<uint64_t>(Length) * 2 > static_cast<uint64_t>(Available)) return false;
  std::vector<uint8_t> Bytes(static_cast<size_t>(Length) * 2);
  Stream.ReadBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  AWString Name(Length, u'\0');
  for (uint32_t i = 0; i < Length; ++i)
    Name[i] = static_cast<char16_t>(Bytes[2 * i] | (Bytes[2 * i + 1] << 8));
  FName = std::move(Name);
  return true;
}

// Writes at Stream's current position: signature, code-unit count, then the name as 16-bit values.
void TUnicodeExtendedInfo::SaveToStream(TStream& Stream) const {
  std::vector<uint8_t> Out;
  TByteWriter W(Out);
  W.U32(static_cast<uint32_t>(UnicodeNameSignature));
  W.U32(static_cast<uint32_t>(FName.size()));
  for (char16_t C : FName) W.U16(C);
  Stream.WriteBuffer(Out.data(), static_cast<int64_t>(Out.size()));
}

}  // namespace arkwell
