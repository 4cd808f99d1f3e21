// Fuzz harness: opens arbitrary bytes as an archive and extracts everything into a temporary
// folder (fixed password, overwrite on, failures ignored), then tests every entry and reads
// the first few into memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "engine/archiver/arkwell.h"
#include "engine/codecs/null_stream.h"
#include "fuzz/fuzz_prompts.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const arkwell::test::TTempDir& Root() {
  static arkwell::test::TTempDir Dir;
  return Dir;
}

// Bounds the memory one entry read may take in this harness (a hostile archive can ask for
// more than libFuzzer's limit; extraction to disk and testing stream instead).
class TCappedStream : public arkwell::TMemoryStream {
 public:
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Size() + Count > (64 << 20)) return 0;
    return TMemoryStream::Write(Buffer, Count);
  }
};

template <typename Fn>
void Guarded(Fn&& F) {
  try {
    F();
  } catch (const arkwell::Exception&) {
    // The engine's own refusal of a bad archive.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const arkwell::AWString Dest = Root().File(u"out") + static_cast<char16_t>(fs::path::preferred_separator);
  arkwell::TMemoryStream Archive;
  if (Size) Archive.WriteBuffer(Data, static_cast<int64_t>(Size));
  Archive.SetPosition(0);
  {
    arkwell::fuzz::TFixedPrompts Prompts("fuzz-pw");
    arkwell::TArkwell A;
    A.SetPrompts(&Prompts);
    A.SetBaseDir(Dest);
    A.SetPassword("fuzz-pw");
    bool Open = false;
    Guarded([&] {
      A.OpenArchive(Archive, false);
      Open = true;
    });
    if (Open) {
      Guarded([&] { A.ExtractFiles(u"*.*", arkwell::DefaultSearchAttr, u""); });
      Guarded([&] { A.TestFiles(u"*.*", arkwell::DefaultSearchAttr, u""); });
      arkwell::TAWArchiveItem F;
      int Seen = 0;
      Guarded([&] {
        for (bool More = A.FindFirst(u"*", F, arkwell::DefaultSearchAttr, u""); More && Seen < 8;
             More = A.FindNext(F), ++Seen) {
          TCappedStream Out;
          Guarded([&] { A.ReadEntryData(F.Handle.ItemNo, Out); });
          arkwell::TNullStream Sink;
          Guarded([&] { A.ReadEntryData(F.Handle.ItemNo, Sink, 100, 10); });
          Guarded([&] { A.IsFilePasswordValid(F.StoredPath + F.FileName, "fuzz-pw"); });
        }
      });
      Guarded([&] { A.CloseArchive(); });
    }
  }
  std::error_code Ec;
  fs::remove_all(fs::path(Root().FileUtf8("out")), Ec);
  return 0;
}
