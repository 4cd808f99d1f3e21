// HasStubMarker and ReadStubInfo. The engine keeps the marker complemented, so that the builder, which links
// the engine, does not carry the marker itself.
#include "engine/archiver/stub_marker.h"

#include <algorithm>
#include <array>

namespace arkwell {

namespace {

constexpr std::array<uint8_t, StubMarkerSize> ComplementedMarker = {
    0x80, 0xBE, 0xAD, 0xB4, 0xA8, 0xBA, 0xB3, 0xB3, 0xD2, 0xAC, 0xB9, 0xA7, 0xD2, 0xAC, 0xAB, 0xAA,
    0xBD, 0xFE, 0x63, 0xC1, 0xAE, 0x2D, 0xF8, 0x57, 0x94, 0x0B, 0xE2, 0x3F, 0x7C, 0xD5, 0xA1, 0x48};

// Longer fields than these are not a stub's info but whatever bytes follow a stray marker.
constexpr size_t MaxTargetSize = 32;
constexpr size_t MaxVersionSize = 16;

const uint8_t* FindMarker(const uint8_t* Data, size_t Size) {
  return std::search(Data, Data + Size, ComplementedMarker.begin(), ComplementedMarker.end(),
                     [](uint8_t Byte, uint8_t Complemented) { return static_cast<uint8_t>(~Byte) == Complemented; });
}

// The NUL-ended field at At made only of Allowed characters and at most Max long; nothing
// otherwise. At moves past the NUL.
std::optional<std::string> ReadField(const uint8_t*& At, const uint8_t* End, size_t Max, bool (*Allowed)(uint8_t)) {
  std::string Field;
  for (; At < End && *At != 0; ++At) {
    if (Field.size() == Max || !Allowed(*At)) return std::nullopt;
    Field += static_cast<char>(*At);
  }
  if (At == End || Field.empty()) return std::nullopt;
  ++At;
  return Field;
}

bool IsTargetChar(uint8_t C) { return (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-'; }
bool IsVersionChar(uint8_t C) { return (C >= '0' && C <= '9') || C == '.'; }
bool IsListChar(uint8_t C) { return (C >= '0' && C <= '9') || C == ','; }
constexpr size_t MaxMethodsSize = 64;

// "0,8,12" as numbers, in increasing order; nothing for a list that is not one.
std::optional<std::vector<uint16_t>> ParseMethods(const std::string& Text) {
  std::vector<uint16_t> Methods;
  size_t At = 0;
  while (At <= Text.size()) {
    const size_t Comma = std::min(Text.find(',', At), Text.size());
    const std::string Number = Text.substr(At, Comma - At);
    if (Number.empty() || Number.size() > 5 || std::stoul(Number) > 0xFFFF) return std::nullopt;
    const auto Method = static_cast<uint16_t>(std::stoul(Number));
    if (!Methods.empty() && Method <= Methods.back()) return std::nullopt;
    Methods.push_back(Method);
    At = Comma + 1;
  }
  return Methods;
}

}  // namespace

bool HasStubMarker(const uint8_t* Data, size_t Size) { return FindMarker(Data, Size) != Data + Size; }

std::optional<TStubInfo> ReadStubInfo(const uint8_t* Data, size_t Size) {
  const uint8_t* End = Data + Size;
  const uint8_t* At = FindMarker(Data, Size);
  if (At == End) return std::nullopt;
  At += StubMarkerSize;
  const std::optional<std::string> Target = ReadField(At, End, MaxTargetSize, IsTargetChar);
  const std::optional<std::string> Version = Target ? ReadField(At, End, MaxVersionSize, IsVersionChar) : std::nullopt;
  if (!Version) return TStubInfo{};
  TStubInfo Info{*Target, *Version};
  if (const std::optional<std::string> List = ReadField(At, End, MaxMethodsSize, IsListChar))
    if (std::optional<std::vector<uint16_t>> Methods = ParseMethods(*List)) Info.Methods = std::move(*Methods);
  return Info;
}

}  // namespace arkwell
