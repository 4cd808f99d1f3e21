// Fuzz harness: the directory manager's LoadDir on arbitrary bytes, once rebuilding damaged
// directories from local headers and once refusing them, then a walk over every item.
#include <cstddef>
#include <cstdint>

#include "engine/container/dir_manager.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace {

// Keeps the walk over the loaded items from being optimised away.
volatile uint64_t Sink = 0;

class TFuzzHost : public arkwell::TAWDirManagerHost {
 public:
  explicit TFuzzHost(bool OpenCorrupted, bool OEM) : FOpenCorrupted(OpenCorrupted), FOEM(OEM) {}
  bool OpenCorruptedArchives() const override { return FOpenCorrupted; }
  arkwell::TAWSpanningMode SpanningMode() const override { return arkwell::smNone; }
  bool OEMFileNames() const override { return FOEM; }
  arkwell::AWString StubFileName() const override { return {}; }
  int32_t CurrentVolumeNumber() const override { return -1; }
  void MarkFirstVolume() override {}
  arkwell::TStream* ArchiveStream() const override { return nullptr; }
  const arkwell::TComponent* Component() const override { return nullptr; }

 private:
  bool FOpenCorrupted;
  bool FOEM;
};

void LoadOnce(const uint8_t* Data, size_t Size, arkwell::TAWDirManagerHost* Host) {
  arkwell::TMemoryStream Stream;
  if (Size) Stream.WriteBuffer(Data, static_cast<int64_t>(Size));
  Stream.SetPosition(0);
  try {
    arkwell::TAWDirManager DM(&Stream, false, Host);
    DM.HasCentralDirEnd();
    DM.LoadDir();
    uint64_t Sum = 0;
    for (int32_t I = 0; I < DM.CDir.Count(); ++I) {
      const arkwell::TDirItem& Item = DM.CDir.GetItem(I);
      Sum += Item.Name().size() + Item.Comment().size() + static_cast<uint64_t>(Item.CompressedSize()) +
              static_cast<uint64_t>(Item.UncompressedSize()) + static_cast<uint64_t>(Item.LocalHeaderOffset());
    }
    Sink = Sum;
    DM.IsSFXArchive();
    DM.IsEncrypted();
    // Writing the directory back into memory must work on whatever was loaded.
    arkwell::TMemoryStream Out;
    DM.SaveDir(true, &Out);
  } catch (const arkwell::Exception&) {
    // Refusing bad input with the engine's own error is the expected outcome.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzHost Rebuild(true, true);
  TFuzzHost Strict(false, false);
  LoadOnce(Data, Size, &Rebuild);
  LoadOnce(Data, Size, &Strict);
  return 0;
}
