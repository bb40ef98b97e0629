// The input of `kit85 script`: a file descriptor read through a buffer of
// its own, which tells its owner before it waits for more input.
//
// A script piped in by a program, or typed at a terminal, may stop for a
// long time between lines. The store's writes are committed before such a
// wait (see script_command.cpp), so an idle session holds no write
// transaction open and its memory is on disk; a file read to its end, or a
// pipe that already holds the next lines, costs no extra commit.
#pragma once

#include <functional>
#include <streambuf>
#include <string>

namespace cli {

class ScriptInput : public std::streambuf {
 public:
  // Reads fd (not closed here); beforeWait runs before each read that
  // would block.
  ScriptInput(int fd, std::function<void()> beforeWait);

  // The errno of a failed read, 0 when every read succeeded: the input then
  // ended there.
  int error() const { return error_; }

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::function<void()> beforeWait_;
  int error_ = 0;
  char buffer_[1 << 16];
};

}  // namespace cli
