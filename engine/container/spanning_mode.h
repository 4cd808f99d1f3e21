// How an archive is spread over volumes. Shared by the directory manager and the archiver's
// settings, so both name the same values.
#pragma once

#include <cstdint>

namespace arkwell {

enum TAWSpanningMode : uint8_t {
  smNone,       // one file or stream
  smSpanning,   // volumes on removable disks
  smSplitting,  // fixed-size volume files
};

}  // namespace arkwell
