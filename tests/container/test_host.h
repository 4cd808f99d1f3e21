// A plain host for the directory manager in tests: every setting is a public field.
#pragma once

#include "engine/container/dir_manager_host.h"

namespace arkwell::test {

// Each override returns the public field of the same role, so a test sets fields before handing
// the host over. MarkFirstVolume only raises FirstVolumeMarked for the test to check.
class TTestDirHost : public TAWDirManagerHost {
 public:
  bool OpenCorruptedArchives() const override { return OpenCorrupted; }
  TAWSpanningMode SpanningMode() const override { return Spanning; }
  bool OEMFileNames() const override { return OEMNames; }
  unsigned FileNameCodePage() const override { return NamesCodePage; }
  AWString StubFileName() const override { return StubFile; }
  int32_t CurrentVolumeNumber() const override { return Volume; }
  void MarkFirstVolume() override { FirstVolumeMarked = true; }
  TStream* ArchiveStream() const override { return Stream; }
  // Always null: this host names no component.
  const TComponent* Component() const override { return nullptr; }

  bool OpenCorrupted = true;
  TAWSpanningMode Spanning = smNone;
  bool OEMNames = true;
  unsigned NamesCodePage = 0;
  AWString StubFile;
  int32_t Volume = -1;
  bool FirstVolumeMarked = false;
  // Not owned: the class has no destructor, so it never deletes the stream.
  TStream* Stream = nullptr;
};

}  // namespace arkwell::test
