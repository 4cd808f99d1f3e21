// PasswordEncodings and TAWPasswordCandidates.
#include "engine/archiver/password_candidates.h"

#include <algorithm>
#include <string_view>

#include "engine/crypto/secure_memory.h"
#include "platform/codepage.h"
#include "platform/text.h"
#include "platform/wipe_text.h"

namespace arkwell {

namespace {

// The three encodings at most, reserved at once: a vector that grows moves short strings
// into new storage and frees the old without wiping it.
constexpr size_t MostEncodings = 3;

bool IsAscii(const AWByteString& Bytes) {
  return std::all_of(Bytes.begin(), Bytes.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; });
}

bool Same(const AWByteString& A, const AWByteString& B) {
  return A.size() == B.size() && ConstantTimeEqual(A.data(), B.data(), A.size());
}

// Text in one code page, added to List unless the page lacks a character of it or the bytes
// are there already.
void AddEncoding(std::vector<AWByteString>& List, const AWString& Text,
                 std::string (*ToPage)(std::u16string_view), AWString (*FromPage)(std::string_view)) {
  AWByteString Bytes = ToPage(Text);
  AWString Back = FromPage(Bytes);
  const bool Holds = Back == Text;
  WipeText(Back);
  // Copied, not moved: a moved short string leaves its bytes in the local it came from.
  if (Holds && std::none_of(List.begin(), List.end(), [&](const AWByteString& B) { return Same(B, Bytes); }))
    List.push_back(Bytes);
  WipeText(Bytes);
}

}  // namespace

std::vector<AWByteString> PasswordEncodings(const AWByteString& Password) {
  std::vector<AWByteString> List;
  List.reserve(MostEncodings);
  List.push_back(Password);
  if (IsAscii(Password) || !IsValidUtf8(Password)) return List;
  AWString Text = Utf8ToUtf16(Password);
  AddEncoding(List, Text, Utf16ToAnsi, AnsiToUtf16);
  AddEncoding(List, Text, Utf16ToOem, OemToUtf16);
  WipeText(Text);
  return List;
}

const std::vector<AWByteString>& TAWPasswordCandidates::For(const AWByteString& Password) {
  if (FList.empty() || !Same(FSource.Bytes(), Password)) {
    Clear();
    FSource.Assign(Password);
    FList = PasswordEncodings(Password);
  }
  return FList;
}

void TAWPasswordCandidates::Prefer(size_t Index) {
  if (Index == 0 || Index >= FList.size()) return;
  std::rotate(FList.begin(), FList.begin() + static_cast<std::ptrdiff_t>(Index),
              FList.begin() + static_cast<std::ptrdiff_t>(Index) + 1);
}

void TAWPasswordCandidates::Clear() {
  FSource.Wipe();
  for (AWByteString& Bytes : FList) WipeText(Bytes);
  FList.clear();
}

void TAWPasswordCandidates::Swap(TAWPasswordCandidates& Other) noexcept {
  FSource.Swap(Other.FSource);
  FList.swap(Other.FList);
}

}  // namespace arkwell
