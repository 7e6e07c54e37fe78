// The exception classes of the program.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tav {

// A failed check of typed options or table contents.
class EInvalidInt : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A text that does not convert to a number.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A file that cannot be opened, read, written or closed; names the file.
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A reading limit passed by the content of a file (too many lines or cells);
// what() names the limit, the command that read the file adds its name.
class ELimitExceeded : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

// A job ended at a stop request (the Stop button, a signal) at a sample
// boundary. Thrown by a progress hook with the reason ("stopped",
// "interrupted by SIGINT"); the job then writes what it holds and throws it
// again with its memo line as what().
class EJobStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Cannot open file "P": reason" style messages, in one place.
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int err);
// "Cannot read file "P": " + the limit's text, for an ELimitExceeded of file P.
[[noreturn]] void ThrowLimitError(const std::string& path, const ELimitExceeded& e);

// A job that ended through its catch-all: what() is the job's own message (the
// text of the "Error" box), cause the failure's own text, empty when it had none.
class JobError : public std::runtime_error {
 public:
  JobError(const std::string& message, std::string cause) : std::runtime_error(message), cause_(std::move(cause)) {}
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

}  // namespace tav
