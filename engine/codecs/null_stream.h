// TNullStream: a stream that swallows every write and answers every read in full, leaving the
// buffer untouched. Its position and size are always 0. The sink of entry testing.
#pragma once

#include "platform/stream.h"

namespace arkwell {

class TNullStream : public TStream {
 public:
  int64_t Read(void*, int64_t Count) override { return Count > 0 ? Count : 0; }
  int64_t Write(const void*, int64_t Count) override { return Count > 0 ? Count : 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  void SetSize(int64_t) override {}
  int64_t Size() override { return 0; }
};

}  // namespace arkwell
