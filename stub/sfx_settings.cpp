// ApplyStoredSettings: the archive's layout gives where the stub's settings end.
#include "stub/sfx_settings.h"

#include "engine/archiver/base_archiver.h"
#include "engine/archiver/names_choice.h"
#include "engine/container/archive_layout.h"
#include "engine/container/sfx_config.h"
#include "engine/core/aw_exception.h"
#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/text.h"

namespace arkwell {

// Error is cleared first. The result is nothing with an empty Error when the file has no readable
// layout, cannot be read, or stores no settings. It is nothing with Error when the settings are
// damaged or do not parse.
std::optional<TSFXSetup> ReadStoredSetup(const AWString& ExecutableFile, std::string& Error) {
  Error.clear();
  std::optional<std::string> Text;
  try {
    TFileStream File(ExecutableFile, fmOpenRead | fmShareDenyNone);
    // The settings end where the archive's first record begins, so they are read from in front of
    // that offset.
    const TLayoutResult R = TryReadArchiveLayout(File, true);
    if (!R.Layout) return std::nullopt;
    try {
      Text = ReadSFXConfig(File, R.Layout->FirstRecordAt());
    } catch (const EAWException& E) {
      Error = Utf16ToUtf8(E.Message());
      return std::nullopt;
    }
  } catch (const Exception&) {
    // A file that cannot be opened or read: opening the archive says why.
    return std::nullopt;
  }
  if (!Text) return std::nullopt;
  std::optional<TSFXSetup> Parsed = ParseSFXSetup(*Text, Error);
  if (!Parsed) Error = "the settings stored with this file are wrong: " + Error;
  return Parsed;
}

std::string ApplyStoredSettings(const AWString& ExecutableFile, TAWBaseArchiver& Archiver, bool KeepNames,
                                std::optional<TSFXSetup>* Setup) {
  if (Setup) Setup->reset();
  std::string Error;
  std::optional<TSFXSetup> Parsed = ReadStoredSetup(ExecutableFile, Error);
  // Error is checked before Parsed, so wrong settings are returned and Setup stays reset.
  if (!Error.empty()) return Error;
  if (!Parsed) return {};
  // The stored names choice is applied only when the command line did not make its own.
  if (Parsed->Names && !KeepNames) ApplyNamesChoice(*Parsed->Names, Archiver.Options());
  if (Setup) *Setup = std::move(Parsed);
  return {};
}

}  // namespace arkwell
