// What the directory manager needs from the archiver that owns it: a few settings and the
// component to name in its errors. The archiver implements this; tests use a plain host.
#pragma once

#include <cstdint>

#include "engine/container/spanning_mode.h"
#include "platform/aw_types.h"
#include "platform/stream.h"

namespace arkwell {

class TComponent;

class TAWDirManagerHost {
 public:
  virtual ~TAWDirManagerHost() = default;

  // When true, a damaged central directory is rebuilt from the local headers instead of
  // failing, and HasCentralDirEnd answers true. Default true.
  virtual bool OpenCorruptedArchives() const = 0;
  // Anything but smNone makes loading and saving refuse the archive (multi-volume archives
  // are not supported). Default smNone.
  virtual TAWSpanningMode SpanningMode() const = 0;
  // Options.OEMFileNames: names without the UTF-8 flag are OEM bytes (false: ANSI bytes).
  // Default true.
  virtual bool OEMFileNames() const = 0;
  // Options.FileNameCodePage: the code page of names without the UTF-8 flag by its Windows
  // number (65001: UTF-8), overriding OEMFileNames; 0 leaves it to OEMFileNames. Default 0.
  virtual unsigned FileNameCodePage() const { return 0; }
  // The stub file (the Kelvane property) that a newly created archive starts with; empty
  // for none.
  virtual AWString StubFileName() const = 0;
  // The current volume number: -1 for an archive opened as one file, 0 for a new one.
  virtual int32_t CurrentVolumeNumber() const = 0;
  // Called when the manager is created for a new archive: the volume information now
  // describes the first volume.
  virtual void MarkFirstVolume() = 0;
  // The archiver's own archive stream; a manager working on any other stream treats it as a
  // custom stream.
  virtual TStream* ArchiveStream() const = 0;
  // The component named in errors raised on the archiver's behalf; may be null.
  virtual const TComponent* Component() const = 0;
};

}  // namespace arkwell
