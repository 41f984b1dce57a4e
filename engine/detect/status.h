// How a search step ended: ok, cancelled, or failed with the message the user is shown and the
// exit status the console ends with.
#pragma once

#include <string>
#include <utility>

class Status {
 public:
  enum class Code { kOk, kCancelled, kFailed, kFatal };

  static Status ok() { return Status(Code::kOk, {}, {}, 0); }
  static Status cancelled() { return Status(Code::kCancelled, {}, {}, 0); }
  // The search could not finish; its message is already in the report (or was told outside it).
  static Status failed(std::string message) {
    return Status(Code::kFailed, std::move(message), {}, 0);
  }
  // A fatal error: the search could not begin or go on. `reason` is the system's (strerror of
  // the error number), or empty. The console ends with status 255 (-1).
  static Status fatal(std::string message, std::string reason) {
    return Status(Code::kFatal, std::move(message), std::move(reason), kFatalExitCode);
  }

  bool isOk() const { return code_ == Code::kOk; }
  bool isCancelled() const { return code_ == Code::kCancelled; }
  bool isFailed() const { return code_ == Code::kFailed; }
  bool isFatal() const { return code_ == Code::kFatal; }
  Code code() const { return code_; }
  // The message as the design words it (a fatal one as formatted, its line ends kept).
  const std::string& message() const { return message_; }
  const std::string& reason() const { return reason_; }
  int exitCode() const { return exitCode_; }

  static constexpr int kFatalExitCode = 255;

 private:
  Status(Code code, std::string message, std::string reason, int exitCode)
      : code_(code),
        message_(std::move(message)),
        reason_(std::move(reason)),
        exitCode_(exitCode) {}

  Code code_;
  std::string message_;
  std::string reason_;
  int exitCode_;
};
