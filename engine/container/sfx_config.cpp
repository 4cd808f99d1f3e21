// SFXConfigBlock, ReadSFXConfig and ParseSFXConfig: the writer and the reader of one trailer
// layout, and the line format.
#include "engine/container/sfx_config.h"

#include <cstring>

#include "engine/core/crc32.h"
#include "engine/container/byte_cursor.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// The only trailer version that SFXConfigBlock writes and that ReadSFXConfig accepts; any other
// version in an "AWCF" trailer goes to Damaged.
constexpr uint16_t SFXConfigVersion = 1;
constexpr uint8_t Magic[4] = {'A', 'W', 'C', 'F'};

// Standard CRC-32: the register starts at all ones and is inverted at the end. On read, the length
// cast to int32_t is already bounded by MaxSFXConfigSize.
uint32_t CrcOf(const std::string& Text) {
  return UpdateCrc32(0xFFFFFFFF, Text.data(), static_cast<int32_t>(Text.size())) ^ 0xFFFFFFFF;
}

// Strips spaces, tabs and CRs from both ends, so CRLF text parses like LF text. A string made only
// of these characters gives an empty result.
std::string Trimmed(const std::string& S) {
  const size_t First = S.find_first_not_of(" \t\r");
  if (First == std::string::npos) return {};
  return S.substr(First, S.find_last_not_of(" \t\r") - First + 1);
}

// Every trailer fault goes through here with NativeNotAnArchive. Why completes the sentence "the
// settings stored with this self-extracting file …".
[[noreturn]] void Damaged(const std::string& Why) {
  throw EAWException(NativeNotAnArchive, nullptr,
                     u"the settings stored with this self-extracting file " + Utf8ToUtf16(Why) +
                         u"; get the file again");
}

}  // namespace

// The text comes first and the writer appends the trailer after it: 4 + 4 + 2 + 2 + 4 = 16 bytes,
// the SFXConfigTrailerSize that ReadSFXConfig steps back over.
std::vector<uint8_t> SFXConfigBlock(const std::string& Text) {
  std::vector<uint8_t> Out(Text.begin(), Text.end());
  TByteWriter W(Out);
  W.U32(static_cast<uint32_t>(Text.size()));
  W.U32(CrcOf(Text));
  W.U16(SFXConfigVersion);
  W.U16(0);
  W.Bytes(Magic, sizeof Magic);
  return Out;
}

std::optional<std::string> ReadSFXConfig(TStream& Stream, int64_t FirstRecord) {
  // With fewer than 16 bytes before the first record there is no room for a trailer, so there are
  // no settings.
  if (FirstRecord < static_cast<int64_t>(SFXConfigTrailerSize)) return std::nullopt;
  uint8_t Raw[SFXConfigTrailerSize];
  Stream.SetPosition(FirstRecord - static_cast<int64_t>(SFXConfigTrailerSize));
  Stream.ReadBuffer(Raw, sizeof Raw);
  TByteReader R(Raw, sizeof Raw);
  const uint32_t Length = R.U32();
  const uint32_t Crc = R.U32();
  const uint16_t Version = R.U16();
  R.U16();
  // A missing magic is not an error, because a stub without settings has none. The version is
  // judged only once the magic matches.
  if (std::memcmp(R.Bytes(sizeof Magic), Magic, sizeof Magic) != 0) return std::nullopt;
  if (Version != SFXConfigVersion)
    Damaged("are of version " + std::to_string(Version) + ", which this program does not know");
  // Example: with FirstRecord 1000 and Length 100, the trailer starts at 984 and the text at 884.
  const int64_t Start = FirstRecord - static_cast<int64_t>(SFXConfigTrailerSize) - Length;
  // The length is checked before the string is allocated, so a damaged field cannot ask for a huge
  // buffer.
  if (Length > MaxSFXConfigSize || Start < 0) Damaged("have an impossible length");
  std::string Text(Length, '\0');
  Stream.SetPosition(Start);
  // A zero length skips the read; the empty text must then match the stored CRC of empty input.
  if (Length > 0) Stream.ReadBuffer(Text.data(), Length);
  if (CrcOf(Text) != Crc) Damaged("are damaged (CRC mismatch)");
  return Text;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseSFXConfig(const std::string& Text,
                                                                               std::string& Error) {
  std::vector<std::pair<std::string, std::string>> Values;
  size_t Start = 0;
  // Using <= lets a text ending in "\n" yield one last empty line, which is skipped; an empty text
  // is a single empty line. Line numbers count skipped lines too.
  for (int Line = 1; Start <= Text.size(); ++Line) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string L = Trimmed(Text.substr(Start, End - Start));
    Start = End + 1;
    if (L.empty() || L[0] == '#') continue;
    const size_t Eq = L.find('=');
    // A line without "=" gets an empty key and so the same error as " = x". Only the first "="
    // splits the line, so "a = b = c" gives the value "b = c". Duplicate keys are all kept, in
    // order.
    const std::string Key = Eq == std::string::npos ? std::string() : Trimmed(L.substr(0, Eq));
    if (Key.empty()) {
      Error = "line " + std::to_string(Line) + " is not \"key = value\": " + L;
      return std::nullopt;
    }
    Values.emplace_back(Key, Trimmed(L.substr(Eq + 1)));
  }
  return Values;
}

}  // namespace arkwell
