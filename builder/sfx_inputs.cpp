// The builder window's input check. It asks what MakeSFX asks of its inputs (the same layout
// reader, the same stub marker), so what passes here is refused later only for what happens
// in between (a file changed on disk) or for the target.
#include "builder/sfx_inputs.h"

#include <vector>

#include "engine/archiver/stub_marker.h"
#include "engine/container/archive_layout.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// Both hints start with a space because they are appended to a sentence that already ends with a
// period.
const AWString ChooseArchive = u" Choose the ZIP archive to convert with the first \"Explorar...\" button.";
const AWString ChooseStub =
    u" Choose the kelvane program that came with this builder (kelvane.exe for Windows) with the second "
    u"\"Explorar...\" button.";

AWString Quoted(const AWString& Name) { return u"\"" + Name + u"\""; }

// The whole file, when it is no larger than Limit; empty otherwise.
std::vector<uint8_t> ReadWhole(TStream& File, int64_t Limit) {
  const int64_t Size = File.Size();
  if (Size > Limit) return {};
  std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
  // The layout reader may have moved the position, so the read starts again from byte 0.
  File.SetPosition(0);
  File.ReadBuffer(Bytes.data(), Size);
  return Bytes;
}

bool HoldsStubMarker(TStream& File) {
  const std::vector<uint8_t> Bytes = ReadWhole(File, MaxStubSize);
  return HasStubMarker(Bytes.data(), Bytes.size());
}

// A folder, a device or a pipe in place of a file; missing and empty names too.
void CheckIsFile(const AWString& Name, const AWString& What, const AWString& Choose) {
  if (Name.empty()) throw ESFXInputError(u"No " + What + u" is given: its field is empty." + Choose);
  if (DirectoryExists(Name)) throw ESFXInputError(Quoted(Name) + u" is a folder, not the " + What + u"." + Choose);
  if (!FileExists(Name)) throw ESFXInputError(u"The " + What + u" " + Quoted(Name) + u" does not exist." + Choose);
  if (!IsRegularFile(Name))
    throw ESFXInputError(Quoted(Name) + u" is not a regular file (a device or a pipe), so it cannot be the " + What +
                         u"." + Choose);
}

void CheckArchive(const AWString& Name) {
  CheckIsFile(Name, u"archive", ChooseArchive);
  TFileStream File(Name, fmOpenRead | fmShareDenyNone);
  TLayoutResult R = TryReadArchiveLayout(File, false);
  if (!R.Layout) {
    // When no layout can be read, a stub marker is tested first, so a bare stub chosen as the
    // archive is reported as a stub rather than as a damaged archive.
    if (HoldsStubMarker(File))
      throw ESFXInputError(Quoted(Name) + u" is a stub program with no complete archive behind it, not a ZIP archive." +
                           ChooseArchive);
    if (R.Native == NativeVolumeUnavailable)
      throw ESFXInputError(Quoted(Name) + u" is one part of a multi-volume archive: only a one-part ZIP archive can be "
                                          u"made self-extracting." + ChooseArchive);
    const AWString Why = Utf8ToUtf16(R.Reason);
    if (R.Native == NativeNotAnArchive)
      throw ESFXInputError(Quoted(Name) + u" is not a ZIP archive: " + Why + u"." + ChooseArchive);
    throw ESFXInputError(Quoted(Name) + u" is a damaged ZIP archive: " + Why +
                         u". Make the archive again with a ZIP program, or choose another one.");
  }
  // A readable layout with a program in front of it means an already-built self-extracting file.
  if (CarriesStub(File, *R.Layout))
    throw ESFXInputError(Quoted(Name) +
                         u" already is a self-extracting file: a program is in front of its archive. Choose the plain "
                         u"ZIP archive it was made from, or extract it and make a new ZIP archive of its files.");
  // The local headers are checked last. The engine's message is kept and the same advice as for a
  // damaged archive is appended.
  try {
    CheckLocalHeaders(File, *R.Layout, nullptr);
  } catch (const EAWException& E) {
    throw ESFXInputError(E.Message() + u". Make the archive again with a ZIP program, or choose another one.");
  }
}

void CheckStub(const AWString& Name) {
  CheckIsFile(Name, u"stub program", ChooseStub);
  TFileStream File(Name, fmOpenRead | fmShareDenyNone);
  // The size is refused before reading, because ReadWhole would otherwise return empty bytes and
  // the file would be reported as having no marker.
  if (File.Size() > MaxStubSize)
    throw ESFXInputError(Quoted(Name) + u" is not a stub program: it is larger than any stub." + ChooseStub);
  if (!HoldsStubMarker(File)) {
    // An archive chosen for both fields is the likeliest slip.
    const bool IsArchive = TryReadArchiveLayout(File, false).Layout.has_value();
    const AWString Why = File.Size() == 0 ? u"it is empty"
                         : IsArchive          ? u"it is a ZIP archive"
                                              : u"it carries no stub marker";
    throw ESFXInputError(Quoted(Name) + u" is not a stub program: " + Why + u"." + ChooseStub);
  }
  // A stub marker together with a readable archive layout means a stub with an archive already
  // behind it.
  if (TryReadArchiveLayout(File, false).Layout)
    throw ESFXInputError(Quoted(Name) +
                         u" is not a stub program: it is a self-extracting file, a stub with an archive behind it." +
                         ChooseStub);
}

}  // namespace

// The archive is checked first, so when both fields are wrong, only the archive's error is thrown.
void CheckSFXInputs(const AWString& ArchiveName, const AWString& StubName) {
  CheckArchive(ArchiveName);
  CheckStub(StubName);
}

}  // namespace arkwell
