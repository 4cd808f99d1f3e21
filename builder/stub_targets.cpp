// vostrel's stub targets: where each stub is found, and the marker's word on what a stub is.
#include "builder/stub_targets.h"

#include <vector>

#include "builder/sfx_inputs.h"
#include "engine/archiver/stub_marker.h"
#include "engine/core/version.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// The installed layout (cmake --install, the .deb): bin/vostrel, lib/arkwell/stubs/STUB.
constexpr char16_t InstalledStubFolder[] = u"../lib/arkwell/stubs/";

// Wraps Name in double quotes for messages.
AWString Quoted(const AWString& Name) { return u"\"" + Name + u"\""; }

}  // namespace

// A linear scan with an exact, case-sensitive match, so "Linux" gives nullptr.
const TStubTarget* FindStubTarget(std::string_view Name) {
  for (const TStubTarget& T : StubTargets)
    if (Name == T.Name) return &T;
  return nullptr;
}

// For ProgramFolder "/opt/aw/bin/" and target linux, this tries "/opt/aw/bin/kelvane" and then
// "/opt/aw/lib/arkwell/stubs/kelvane", after ExpandFileName has resolved the "..".
AWString StubFileForTarget(const AWString& ProgramFolder, const TStubTarget& Target) {
  const AWString Beside = ProgramFolder + Target.FileName;
  if (FileExists(Beside)) return Beside;
  const AWString Installed = ExpandFileName(ProgramFolder + InstalledStubFolder + Target.FileName);
  if (FileExists(Installed)) return Installed;
  // When neither exists, the path beside the builder is returned, so CheckStubTarget's message
  // names that path.
  return Beside;
}

void CheckStubTarget(const AWString& StubFile, const TStubTarget& Target) {
  const AWString Name = Quoted(StubFile);
  const AWString Wanted = Utf8ToUtf16(Target.Name);
  // A missing file and a non-regular one both get the "not installed" message.
  if (!FileExists(StubFile) || !IsRegularFile(StubFile))
    throw ESFXInputError(u"The stub for --target " + Wanted + u" is not installed: " + Name +
                         u" does not exist. Install the stubs that came with this builder, or give one with --stub FILE.");
  TFileStream File(StubFile, fmOpenRead | fmShareDenyNone);
  const int64_t Size = File.Size();
  // The size is refused before the buffer is allocated, so no file larger than MaxStubSize is read
  // into memory.
  if (Size > MaxStubSize) throw ESFXInputError(Name + u" is not a stub program: it is larger than any stub.");
  std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
  File.ReadBuffer(Bytes.data(), Size);
  const std::optional<TStubInfo> Info = ReadStubInfo(Bytes.data(), Bytes.size());
  if (!Info) throw ESFXInputError(Name + u" is not a stub program: it carries no stub marker.");
  // The checks run in order: a marker, then a target named at all, then the right target, then
  // this builder's version. Each failure says what the file is instead.
  if (Info->Target.empty())
    throw ESFXInputError(Name + u" does not say which machine it is the stub for (a stub from an older build). " +
                         u"Use the stubs that came with this builder, or take it as it is with --stub FILE.");
  if (Info->Target != Target.Name)
    throw ESFXInputError(Name + u" is the stub for --target " + Utf8ToUtf16(Info->Target) + u", not for --target " +
                         Wanted + u".");
  if (Info->Version != ARKWELL_VERSION)
    throw ESFXInputError(Name + u" is the stub of version " + Utf8ToUtf16(Info->Version) + u", and this builder is " +
                         u"version " ARKWELL_VERSION u". Install the stubs that came with this builder, or take it as " +
                         u"it is with --stub FILE.");
}

}  // namespace arkwell
