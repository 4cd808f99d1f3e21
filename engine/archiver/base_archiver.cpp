// TAWBaseArchiver: construction and the settings with rules of their own.
#include "engine/archiver/base_archiver.h"

#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "engine/core/version.h"
#include "platform/exceptions.h"
#include "platform/extract_target.h"
#include "platform/stream.h"
#include "engine/core/prompts.h"
#include "platform/text.h"

namespace arkwell {

TAWBaseArchiver::TAWBaseArchiver()
    : FVolumeNumberInfo(std::make_unique<TAWVolumeNumberInfo>()),
      FOptions(std::make_unique<TAWOptions>()),
      FSpanningOptions(std::make_unique<TAWSpanningOptions>()) {
  // Through the setter, so the mode and the method follow the level. A class that replaces
  // UpdateCompressionMethod calls it again from its own constructor: a base constructor
  // cannot reach the override.
  SetCompressionLevel(clFastest);
}

TAWBaseArchiver::~TAWBaseArchiver() { CloseArchive(); }

void TAWBaseArchiver::SetCompressionLevel(TAWCompressionLevel Value) {
  static constexpr uint8_t ModeOfLevel[] = {0, 1, 6, 9};
  FCompressionLevel = Value;
  FCompressionMode = ModeOfLevel[Value];
  UpdateCompressionMethod();
}

void TAWBaseArchiver::SetCompressionMode(uint8_t Value) {
  if (Value > 9) throw EAWException(NativeBadCompressionMode, this);
  FCompressionMode = Value;
  if (Value == 0)
    FCompressionLevel = clNone;
  else if (Value <= 3)
    FCompressionLevel = clFastest;
  else if (Value <= 6)
    FCompressionLevel = clNormal;
  else
    FCompressionLevel = clMax;
  UpdateCompressionMethod();
}

void TAWBaseArchiver::UpdateCompressionMethod() { FCompressionMethod = 0xFFFF; }

// The version with "." whatever the locale, then a space and the edition (none).
AWString TAWBaseArchiver::CurrentVersion() const { return Utf8ToUtf16(ARKWELL_VERSION) + u" "; }

void TAWBaseArchiver::SetPassword(const AWByteString& Value) { FPassword.Assign(Value); }

void TAWBaseArchiver::SetSpanningMode(TAWSpanningMode Value) {
  if (FActive) throw Exception(u"Cannot set spanning mode on open archive");
  FSpanningMode = Value;
}

TAWPrompts& TAWBaseArchiver::Prompts() const { return FPrompts ? *FPrompts : DefaultPrompts(); }

}  // namespace arkwell
