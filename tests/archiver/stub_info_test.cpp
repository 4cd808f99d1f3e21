// ReadStubInfo: the target and version a stub names after its marker, and what is not such a
// naming (an older stub, bytes that only happen to follow a marker, a cut-off file).
#include <gtest/gtest.h>

#include <string>

#include "engine/archiver/stub_marker.h"
#include "engine/archiver/stub_marker_bytes.h"
#include "engine/codecs/entry_decoder.h"

namespace arkwell {
namespace {

// The marker is built from its size rather than up to a zero byte, so each of its StubMarkerSize
// bytes is kept.
const std::string Marker(ARKWELL_STUB_MARKER, StubMarkerSize);
// Z ends a field with the zero byte that ReadStubInfo expects after the target, the version and
// the method list.
std::string Z(const std::string& Field) { return Field + std::string(1, '\0'); }

// A found marker always gives a TStubInfo, but the target and version stay empty unless both
// fields are complete and valid: a target of 1 to 32 characters that passes the name check, and a
// version without letters.
TEST(StubInfo, ReadsTheNamingAfterTheFirstMarkerOnly) {
  struct TCase {
    const char* Row;
    std::string Bytes;
    bool HasMarker;
    std::string Target, Version;
  };
  const std::string Filler(500, 'x');
  const TCase Cases[] = {
      {"a built stub", Filler + Marker + Z("linux-console") + Z("6.93") + Filler, true, "linux-console", "6.93"},
      {"at the very end", Marker + Z("windows") + Z("10.2.1"), true, "windows", "10.2.1"},
      {"the first of two markers", Marker + Z("linux") + Z("6.93") + Marker + Z("windows") + Z("1.0"), true, "linux",
       "6.93"},
      {"no marker", Filler + Z("linux") + Z("6.93"), false, "", ""},
      {"an older stub: the marker ends the file", Filler + Marker, true, "", ""},
      {"an older stub: code follows the marker", Marker + "\x55\x48\x89\xe5" + Filler, true, "", ""},
      {"a target that is no name", Marker + Z("Linux Console") + Z("6.93"), true, "", ""},
      {"a non-ASCII target", Marker + Z("lin\xc3\xbcx") + Z("6.93"), true, "", ""},
      {"an empty target", Marker + Z("") + Z("6.93"), true, "", ""},
      {"a target past 32 characters", Marker + Z(std::string(33, 'a')) + Z("6.93"), true, "", ""},
      {"a target of 32 characters", Marker + Z(std::string(32, 'a')) + Z("6.93"), true, std::string(32, 'a'), "6.93"},
      {"a version with letters", Marker + Z("linux") + Z("6.93beta"), true, "", ""},
      {"a version cut off", Marker + Z("linux") + "6.9", true, "", ""},
      {"a marker cut off", Filler + Marker.substr(0, 31), false, "", ""},
  };
  for (const TCase& C : Cases) {
    const auto* Data = reinterpret_cast<const uint8_t*>(C.Bytes.data());
    EXPECT_EQ(HasStubMarker(Data, C.Bytes.size()), C.HasMarker) << C.Row;
    const std::optional<TStubInfo> Info = ReadStubInfo(Data, C.Bytes.size());
    // The info is present exactly when the marker is found, and this is asserted because the lines
    // below dereference it.
    ASSERT_EQ(Info.has_value(), C.HasMarker) << C.Row;
    if (!Info) continue;
    EXPECT_EQ(Info->Target, C.Target) << C.Row;
    EXPECT_EQ(Info->Version, C.Version) << C.Row;
  }
}

// A valid list holds decimal method numbers separated by commas, in increasing order and ended by
// a zero byte; anything else falls back to {0, 8}.
TEST(StubInfo, MethodsFollowTheVersion) {
  const std::vector<uint16_t> Default{0, 8};
  struct TCase {
    const char* Row;
    std::string After;  // what follows the marker, target and version
    std::vector<uint16_t> Methods;
  };
  const TCase Cases[] = {
      {"every decoder", Z("0,8,12,14,20,93,95"), {0, 8, 12, 14, 20, 93, 95}},
      {"stored and deflate", Z("0,8"), {0, 8}},
      {"a stub that does not say: the file ends", "", Default},
      {"a stub that does not say: code follows", "UHå", Default},
      {"not in increasing order", Z("8,0"), Default},
      {"an empty number", Z("0,,8"), Default},
      {"beyond 16 bits", Z("0,8,70000"), Default},
      {"a list cut off", "0,8,1", Default},
  };
  for (const TCase& C : Cases) {
    // Each case appends its method text after a valid target and version, so only the list
    // differs.
    const std::string Bytes = Marker + Z("windows") + Z("6.93") + C.After;
    const std::optional<TStubInfo> Info = ReadStubInfo(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    ASSERT_TRUE(Info) << C.Row;
    EXPECT_EQ(Info->Target, "windows") << C.Row;
    EXPECT_EQ(Info->Methods, C.Methods) << C.Row;
  }
}

// The macro the stub programs define their marker with gives what ReadStubInfo reads back.
TEST(StubInfo, TheStubsOwnDefinitionReadsBack) {
  // The macro expands to a string literal, and sizeof counts its final zero byte, which ends the
  // last field.
  const char Defined[] = ARKWELL_STUB_INFO("linux-arm64");
  const auto* Data = reinterpret_cast<const uint8_t*>(Defined);
  const std::optional<TStubInfo> Info = ReadStubInfo(Data, sizeof Defined);
  ASSERT_TRUE(Info.has_value());
  EXPECT_EQ(Info->Target, "linux-arm64");
  EXPECT_EQ(Info->Version, ARKWELL_VERSION);
  // The methods a stub names are the ones its engine decodes.
  EXPECT_EQ(Info->Methods, DecodedMethods());
}

}  // namespace
}  // namespace arkwell
