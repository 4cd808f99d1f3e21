// Fuzz harness: the settings a self-extracting file carries, read as its stub reads them from
// its own file (the trailer in front of the archive, the "key = value" text, the variables).
// Every text that is accepted must survive being stored: FormatSFXSetup's text reads back to
// the same settings (texts compared without carriage returns, which the stored form drops).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/archiver/sfx_setup.h"
#include "engine/container/sfx_config.h"
#include "platform/stream.h"

using namespace arkwell;

namespace {

std::string NoCR(std::string S) {
  std::erase(S, '\r');
  return S;
}

bool Same(const TSFXSetup& A, const TSFXSetup& B) {
  return NoCR(A.Title) == NoCR(B.Title) && NoCR(A.Message) == NoCR(B.Message) &&
         NoCR(A.LicenseText) == NoCR(B.LicenseText) && A.LicenseEntry == B.LicenseEntry &&
         A.Destination == B.Destination && A.TempDestination == B.TempDestination && A.Overwrite == B.Overwrite &&
         A.Silent == B.Silent && A.Quiet == B.Quiet && A.ShowFolder == B.ShowFolder && A.Run == B.Run &&
         A.NamesText == B.NamesText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The whole input as the bytes in front of an archive that starts at its end.
  TMemoryStream File;
  File.WriteBuffer(Data, static_cast<int64_t>(Size));
  try {
    ReadSFXConfig(File, static_cast<int64_t>(Size));
  } catch (...) {
    // A damaged trailer is refused with an exception: what the stub reports.
  }

  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  std::string Error;
  std::optional<TSFXSetup> A = ParseSFXSetup(Text, Error);
  if (!A) return 0;
  A->LicenseFile.clear();  // the builder's key, never stored
  const std::string Stored = FormatSFXSetup(*A);
  std::optional<TSFXSetup> B = ParseSFXSetup(Stored, Error);
  if (!B || !Same(*A, *B)) std::abort();

  const TSetupVariables Vars{"/tmp", "/home/u", "/opt", "/home/u/.local/share", "/sfx", "/dest",
                             [](const std::string& Name) -> std::optional<std::string> {
                               if (Name == "UNSET") return std::nullopt;
                               return "v" + Name;
                             }};
  ExpandSetupText(A->Destination, Vars, false, Error);
  for (const std::string& Word : A->Run) ExpandSetupText(Word, Vars, true, Error);
  return 0;
}
