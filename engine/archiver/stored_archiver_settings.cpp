// ApplyStoredArchiverSettings.
#include "engine/archiver/stored_archiver_settings.h"

#include "engine/archiver/arkwell.h"

namespace arkwell {

// Sets each option outright rather than adjusting it, so calling this on an archiver already in
// use replaces those values; options not named here keep whatever the archiver held.
void ApplyStoredArchiverSettings(TArkwell& Archiver) {
  Archiver.SetName(u"Archiver");
  Archiver.SetExtractCorruptedFiles(false);
  Archiver.SetCompressionLevel(clFastest);
  Archiver.SetCompressionMode(1);
  Archiver.SetSpanningMode(smNone);
  // The spanning options are set even though spanning is off (smNone), so they are in place if
  // spanning is later switched on.
  Archiver.SpanningOptions().SetAdvancedNaming(true);
  Archiver.SpanningOptions().SetFirstVolumeSize(0);
  Archiver.SpanningOptions().SetVolumeSize(vsAutoDetect);
  Archiver.SpanningOptions().SetCustomVolumeSize(65536);
  Archiver.Options().SetShareMode(smShareCompat);
  Archiver.Options().SetFlushBuffers(true);
  Archiver.Options().SetOEMFileNames(true);
  Archiver.SetInMemory(false);
  Archiver.SetZip64Mode(zmDisabled);
  Archiver.SetUnicodeFilenames(true);
  Archiver.SetEncryptionMethod(caPkzipClassic);
}

}  // namespace arkwell
