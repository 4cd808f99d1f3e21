// The running operation's state and its reports.
#include "engine/archiver/operation_context.h"

namespace arkwell {

void TOperationContext::Begin(int32_t FileCount) {
  FProcessedFileNo = 0;
  FProcessedFileCount = FileCount;
  FProgressCancel = false;
  FProgressEnabled = true;
  FSkipFile = false;
  FSkipPasswordEntries = false;
}

void TOperationContext::BeginEntry(std::u16string_view FileName, TAWProcessOperation Operation, int64_t Max) {
  FFileName = FileName;
  FInEntry = true;
  FOperation = Operation;
  FSkipFile = false;
  FProgress = 0;
  FProgressMax = Max;
}

bool TOperationContext::Progress(int64_t Done) {
  // Kept even while events are off or no entry is open.
  FProgress = Done;
  if (!FProgressEnabled || !FInEntry) return true;
  // An unknown size (Max 0) divides by 1. Example: Done 500 of Max 1000, with 2 of 4 entries
  // finished, reports 50% for the file and (0.5 + 2) / 4 x 100 = 62.5% overall.
  const double Max = FProgressMax > 0 ? static_cast<double>(FProgressMax) : 1.0;
  const double Fraction = static_cast<double>(FProgress) / Max;
  FObserver.OperationFileProgress(AWString(FFileName), Fraction * 100, FOperation, ppProcess, FProgressCancel);
  // A cancel from the file event skips the overall event.
  if (FProgressCancel) return false;
  const double Files = FProcessedFileCount > 0 ? FProcessedFileCount : 1;
  FObserver.OperationOverallProgress((Fraction + FProcessedFileNo) / Files * 100, FOperation, ppProcess,
                                     FProgressCancel);
  return !FProgressCancel;
}

bool TOperationContext::RetryFullDisk() {
  // Cancel starts true, so a handler that leaves it alone cancels; false means write the block
  // again.
  bool Cancel = true;
  FObserver.OperationDiskFull(Cancel);
  if (Cancel) FProgressCancel = true;
  return !Cancel;
}

}  // namespace arkwell
