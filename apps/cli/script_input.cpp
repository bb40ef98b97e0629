#include "script_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace cli {

ScriptInput::ScriptInput(int fd, std::function<void()> beforeWait) : fd_(fd), beforeWait_(std::move(beforeWait)) {
  setg(buffer_, buffer_, buffer_);
}

ScriptInput::int_type ScriptInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (error_ != 0) return traits_type::eof();
  // A regular file is always ready; a pipe or a terminal with nothing in
  // it is not.
  pollfd ready{fd_, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&ready, 1, 0);
  } while (rc < 0 && errno == EINTR);
  if (rc == 0 && beforeWait_) beforeWait_();
  ssize_t n;
  do {
    n = ::read(fd_, buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) error_ = errno;
  if (n <= 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(*gptr());
}

}  // namespace cli
