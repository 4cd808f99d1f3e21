// ApplyStoredSettings: the archive's layout gives where the stub's settings end; only the names
// key exists so far.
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

std::string ApplyStoredSettings(const AWString& ExecutableFile, TAWBaseArchiver& Archiver, bool KeepNames) {
  std::optional<std::string> Text;
  try {
    TFileStream File(ExecutableFile, fmOpenRead | fmShareDenyNone);
    const TLayoutResult R = TryReadArchiveLayout(File, true);
    if (!R.Layout) return {};
    try {
      Text = ReadSFXConfig(File, R.Layout->FirstRecordAt());
    } catch (const EAWException& E) {
      return Utf16ToUtf8(E.Message());
    }
  } catch (const Exception&) {
    // A file that cannot be opened or read: opening the archive says why.
    return {};
  }
  if (!Text) return {};
  std::string Error;
  const auto Values = ParseSFXConfig(*Text, Error);
  if (!Values) return "the settings stored with this file are wrong: " + Error;
  for (const auto& [Key, Value] : *Values) {
    if (Key == "names") {
      const std::optional<TNamesChoice> Choice = ParseNamesChoice(Value, Error);
      if (!Choice) return "the names setting stored with this file is wrong: " + Error;
      if (!KeepNames) ApplyNamesChoice(*Choice, Archiver.Options());
    } else {
      return "the setting \"" + Key + "\" stored with this file is not known to this program (made by a newer builder?)";
    }
  }
  return {};
}

}  // namespace arkwell
