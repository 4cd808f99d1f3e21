// The platform's exception classes. Engine failures derive from Exception too (EAWException);
// the programs catch Exception at their boundary and show Message() unchanged.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "aw_types.h"

namespace arkwell {

class Exception : public std::exception {
 public:
  explicit Exception(AWString Message);
  const AWString& Message() const { return FMessage; }
  // UTF-8 form of Message(), for logs and std::exception users.
  const char* what() const noexcept override { return FWhat.c_str(); }

 private:
  AWString FMessage;
  std::string FWhat;
};

// A Format call whose arguments do not fit its template.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

// A file that could not be opened or made; Reason() is the system's reason alone.
class EFileError : public EStreamError {
 public:
  const AWString& Reason() const { return FReason; }

 protected:
  EFileError(AWString Message, AWString Reason) : EStreamError(std::move(Message)), FReason(std::move(Reason)) {}

 private:
  AWString FReason;
};

// "Cannot open file "<name>". <system reason>"
class EFOpenError : public EFileError {
 public:
  EFOpenError(const AWString& FileName, const AWString& Reason);
};

// "Cannot create file "<name>". <system reason>"
class EFCreateError : public EFileError {
 public:
  EFCreateError(const AWString& FileName, const AWString& Reason);
};

// A read that failed or came back short. Names the file when the stream has one.
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// A write that failed or wrote less than asked (a full disk, for instance).
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  // True when the system reported that the disk is full.
  bool DiskFull = false;
};

// Any other failed system call the engine cannot do without (rename, seek, set size...).
class EOSError : public Exception {
 public:
  EOSError(AWString Message, int SystemError) : Exception(std::move(Message)), ErrorCode(SystemError) {}
  int ErrorCode;
};

}  // namespace arkwell
