// TOperationContext: the state of the running operation — an extraction or test pass, a
// single entry read, MakeSFX's copy — in one object: its progress counters, the cancel, skip
// and password answers, and what it reports. It reports through TOperationObserver (the
// archiver raises its events from there) and answers the decoding chain's questions as its
// TTransferControl, so the codecs see neither the archiver nor these fields. The archiver owns
// one; each operation starts it afresh with Begin, and what it holds stays readable after the
// operation ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/archiver/archiver_types.h"
#include "engine/codecs/transfer_control.h"
#include "platform/aw_types.h"

namespace arkwell {

class TOperationObserver {
 public:
  virtual void OperationFileProgress(const AWString& FileName, double Progress, TAWProcessOperation Operation,
                                     TAWProgressPhase Phase, bool& Cancel) = 0;
  virtual void OperationOverallProgress(double Progress, TAWProcessOperation Operation, TAWProgressPhase Phase,
                                        bool& Cancel) = 0;
  // Cancel comes in true; false asks for the block to be written again.
  virtual void OperationDiskFull(bool& Cancel) = 0;

 protected:
  ~TOperationObserver() = default;
};

class TOperationContext final : public TTransferControl {
 public:
  explicit TOperationContext(TOperationObserver& Observer) : FObserver(Observer) {}
  TOperationContext(const TOperationContext&) = delete;
  TOperationContext& operator=(const TOperationContext&) = delete;

  // A run over FileCount entries starts: the counters, the cancel and the Skip-all answer of
  // the run before are forgotten, and progress events are on.
  void Begin(int32_t FileCount);
  // Reading one entry starts: progress now counts Max bytes of FileName's output and is
  // reported as Operation; the skip answer of the entry before is forgotten. FileName must
  // outlive the read.
  void BeginEntry(std::u16string_view FileName, TAWProcessOperation Operation, int64_t Max);
  // The read ends: progress has no entry to report on until the next BeginEntry.
  void EndEntry() { FInEntry = false; }

  // TTransferControl: progress goes to the file and overall events while FProgressEnabled,
  // a full disk to the disk-full event; both may cancel.
  bool Progress(int64_t Done) override;
  bool RetryFullDisk() override;
  bool Cancelled() const override { return FProgressCancel; }

  // Counters of the run: entries finished without error or cancel, and entries to process.
  int32_t FProcessedFileNo = 0;
  int32_t FProcessedFileCount = 0;
  // Byte counters of a run over several entries; no operation of this engine keeps them.
  int64_t FProcessedFilesTotalSize = 0;
  int64_t FProcessedFilesSize = 0;
  // A handler asked to cancel; the progress events get this very flag by reference.
  bool FProgressCancel = false;
  // Progress events are raised while data moves (the extraction loop and MakeSFX set it).
  bool FProgressEnabled = false;
  // The entry being read is to be skipped (the password question was cancelled).
  bool FSkipFile = false;
  // The password just typed did not open the entry: the next question says so.
  bool FPasswordRejected = false;
  // Skip all was answered: later entries that need a password are skipped unasked.
  bool FSkipPasswordEntries = false;
  // Nobody is asked for a password (IsFilePasswordValid's trial decoding).
  bool FSuppressPasswordEvent = false;
  // Progress of the running entry, in bytes.
  int64_t FProgress = 0;
  int64_t FProgressMax = 0;
  // False after creation; nothing in this engine reads it.
  bool FNoProgress = false;

 private:
  TOperationObserver& FObserver;
  std::u16string_view FFileName;
  bool FInEntry = false;
  TAWProcessOperation FOperation = poExtract;
};

}  // namespace arkwell
