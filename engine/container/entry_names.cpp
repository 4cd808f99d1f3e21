// The name-decoding rule of entry_names.h.
#include "engine/container/entry_names.h"

#include <algorithm>

#include "engine/core/crc32.h"
#include "engine/container/byte_cursor.h"
#include "engine/container/zip_records.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// Printable ASCII reads the same in every code page a name can be in, so such names skip the
// conversions (most names are like this).
bool IsPlainAscii(std::string_view Bytes) {
  for (unsigned char C : Bytes)
    if (C < 0x20 || C > 0x7E) return false;
  return true;
}

bool HasHighByte(std::string_view Bytes) {
  for (unsigned char C : Bytes)
    if (C >= 0x80) return true;
  return false;
}

AWString WidenAscii(std::string_view Bytes) {
  AWString S(Bytes.size(), u'\0');
  for (size_t i = 0; i < Bytes.size(); ++i) S[i] = static_cast<unsigned char>(Bytes[i]);
  return S;
}

bool HasUnicodePathBlock(const uint8_t* Extra, size_t Length) {
  TByteReader R(Extra, Length);
  while (R.Remaining() >= 4) {
    const uint16_t ID = R.U16();
    const uint16_t Declared = R.U16();
    const auto Size = static_cast<uint16_t>(std::min<size_t>(Declared, R.Remaining()));
    if (ID == UnicodePathExtraID) return true;
    R.Skip(Size);
  }
  return false;
}

}  // namespace

std::optional<std::string_view> UnicodePathName(std::string_view NameBytes, const uint8_t* Extra, size_t Length) {
  if (Extra == nullptr) return std::nullopt;
  TByteReader R(Extra, Length);
  while (R.Remaining() >= 4) {
    const uint16_t ID = R.U16();
    // A block cut short by the end of the field is read as far as it goes, as the loader does.
    const uint16_t Declared = R.U16();
    const auto Size = static_cast<uint16_t>(std::min<size_t>(Declared, R.Remaining()));
    const uint8_t* Data = R.Bytes(Size);
    if (ID != UnicodePathExtraID || Size < 6 || Data[0] != 1) continue;
    TByteReader Block(Data + 1, 4);
    const uint32_t Crc = Block.U32();
    const uint32_t Actual =
        UpdateCrc32(0xFFFFFFFFu, NameBytes.data(), static_cast<int32_t>(NameBytes.size())) ^ 0xFFFFFFFFu;
    if (Crc != Actual) continue;
    const std::string_view Utf8(reinterpret_cast<const char*>(Data + 5), Size - 5u);
    if (IsValidUtf8(Utf8)) return Utf8;
  }
  return std::nullopt;
}

AWString DecodeNameBytes(std::string_view Bytes, uint16_t Flags, const uint8_t* Extra, size_t ExtraLength,
                         unsigned CodePage) {
  const bool Flagged = (Flags & gpfUtf8) != 0;
  if (IsPlainAscii(Bytes) && (Flagged || Extra == nullptr || !HasUnicodePathBlock(Extra, ExtraLength)))
    return WidenAscii(Bytes);
  const bool Utf8 = IsValidUtf8(Bytes);
  if (Flagged && Utf8) return Utf8ToUtf16(Bytes);
  if (std::optional<std::string_view> Path = UnicodePathName(Bytes, Extra, ExtraLength)) return Utf8ToUtf16(*Path);
  if (Utf8 && HasHighByte(Bytes)) return Utf8ToUtf16(Bytes);
  return CodePageToUtf16(CodePage, Bytes);
}

}  // namespace arkwell
