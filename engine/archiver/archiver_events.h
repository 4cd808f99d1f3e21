// The archiver's event types. Every handler receives the archiver as Sender; reference
// parameters are the ones a handler may change.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/archiver/archiver_types.h"
#include "platform/aw_types.h"

namespace arkwell {

// Every alias below names the archiver only as a reference parameter, and a std::function type
// with reference parameters can be declared with an incomplete class, so this forward declaration
// is enough and the archiver's full definition is not needed here.
class TAWBaseArchiver;

using TNotifyEvent = std::function<void(TAWBaseArchiver& Sender)>;

using TAWProgressEvent = std::function<void(TAWBaseArchiver& Sender, double Progress,
                                            TAWProcessOperation Operation,
                                            TAWProgressPhase ProgressPhase, bool& Cancel)>;
using TAWFileProgressEvent =
    std::function<void(TAWBaseArchiver& Sender, const AWString& FileName, double Progress,
                       TAWProcessOperation Operation, TAWProgressPhase ProgressPhase,
                       bool& Cancel)>;
using TAWCopyTempFileProgressEvent = std::function<void(
    TAWBaseArchiver& Sender, double Progress, TAWProgressPhase ProgressPhase, bool& Cancel)>;
using TAWConfirmOverwriteEvent =
    std::function<void(TAWBaseArchiver& Sender, const AWString& SourceFileName,
                       AWString& DestFileName, bool& Confirm)>;
using TAWConfirmProcessFileEvent =
    std::function<void(TAWBaseArchiver& Sender, const AWString& FileName,
                       TAWProcessOperation Operation, bool& Confirm)>;
using TAWOnPasswordEvent =
    std::function<void(TAWBaseArchiver& Sender, const AWString& FileName,
                       AWByteString& NewPassword, bool& SkipFile)>;
using TAWProcessFileFailureEvent = std::function<void(
    TAWBaseArchiver& Sender, const AWString& FileName, TAWProcessOperation Operation,
    int32_t NativeError, int32_t ErrorCode, const AWString& ErrorMessage, TAWAction& Action)>;
using TAWOnRequestBlankVolumeEvent = std::function<void(
    TAWBaseArchiver& Sender, int32_t VolumeNumber, AWString& VolumeFileName, bool& Cancel)>;
using TAWOnRequestFirstVolumeEvent =
    std::function<void(TAWBaseArchiver& Sender, AWString& VolumeFileName, bool& Cancel)>;
using TAWOnRequestLastVolumeEvent =
    std::function<void(TAWBaseArchiver& Sender, AWString& VolumeFileName, bool& Cancel)>;
using TAWOnRequestMiddleVolumeEvent = std::function<void(
    TAWBaseArchiver& Sender, int32_t VolumeNumber, AWString& VolumeFileName, bool& Cancel)>;
using TAWOnDiskFullEvent = std::function<void(
    TAWBaseArchiver& Sender, int32_t VolumeNumber, const AWString& VolumeFileName, bool& Cancel)>;
using TAWProcessVolumeFailureEvent =
    std::function<void(TAWBaseArchiver& Sender, TAWProcessOperation Operation,
                       int32_t VolumeNumber, const AWString& VolumeFileName, bool& Cancel)>;
using TAWOnStoreFileEvent =
    std::function<void(TAWBaseArchiver& Sender, AWString& FileName, int32_t& FileAttr,
                       AWByteString& Comment, const AWString& OriginalFileName)>;
using TAWOnExtractFileEvent =
    std::function<void(TAWBaseArchiver& Sender, AWString& FileName, uint32_t& FileAttr,
                       const AWByteString& Comment)>;

}  // namespace arkwell
