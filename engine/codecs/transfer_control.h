// TTransferControl: what the decoding chain and the block writer ask of whoever runs them —
// whether to go on after a block, and what to do when the disk is full. The engine's operation
// context answers for a running operation; the codecs know nothing more of it.
#pragma once

#include <cstdint>

namespace arkwell {

class TTransferControl {
 public:
  virtual ~TTransferControl() = default;
  // Done bytes of the entry's output are through. False: the transfer stops here (a cancel).
  virtual bool Progress(int64_t Done) = 0;
  // A block did not fit on the disk. True: it is written again from the same place. False:
  // the transfer gives up, and Cancelled() is true from then on.
  virtual bool RetryFullDisk() = 0;
  // A cancel was answered: the transfer stops before its next block.
  virtual bool Cancelled() const = 0;
};

// Asks nobody: never cancels, and gives up on a full disk. For decoding that only checks.
class TQuietTransfer final : public TTransferControl {
 public:
  bool Progress(int64_t) override { return true; }
  bool RetryFullDisk() override {
    FCancelled = true;
    return false;
  }
  bool Cancelled() const override { return FCancelled; }

 private:
  bool FCancelled = false;
};

}  // namespace arkwell
