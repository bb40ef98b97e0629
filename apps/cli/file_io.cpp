#include "file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cli {
namespace {

std::optional<FileProblem> System(int error) {
  return FileProblem{FileProblem::Kind::kSystem, std::strerror(error), 0};
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with every link and "." or ".." resolved: of the file itself
// when it exists, else of its folder with the name appended.
std::string Resolved(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) != nullptr) return buf;
  if (::realpath(FolderOf(path).c_str(), buf) != nullptr) {
    const std::string folder = buf;
    return (folder == "/" ? folder : folder + "/") + NameOf(path);
  }
  return path;
}

// Which protected file the target is, by inode while it exists and by
// resolved name while it does not.
std::optional<std::size_t> ProtectedIndex(const std::string& target, const std::vector<std::string>& files) {
  struct stat t;
  const bool exists = ::stat(target.c_str(), &t) == 0;
  const std::string name = Resolved(target);
  for (std::size_t i = 0; i < files.size(); ++i) {
    struct stat f;
    if (::stat(files[i].c_str(), &f) == 0) {
      if (exists && f.st_dev == t.st_dev && f.st_ino == t.st_ino) return i;
    } else if (Resolved(files[i]) == name) {
      return i;
    }
  }
  return std::nullopt;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A device or FIFO is written as it is: there is nothing to rename over.
std::optional<FileProblem> WriteInPlace(const std::string& path, std::string_view data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENXIO) return FileProblem{FileProblem::Kind::kWhat, "is a pipe (FIFO) that nothing reads", 0};
    return System(errno);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const bool ok = WriteAll(fd, data);
  const int error = errno;
  ::close(fd);
  return ok ? std::nullopt : System(error);
}

mode_t NewFileMode() {
  // umask can only be read by setting it; set it straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string WhatIsNotAFile(unsigned mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISFIFO(mode)) return "is a pipe (FIFO), not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a file";
}

int OpenRegularFile(const std::string& path, FileProblem& problem) {
  // O_NONBLOCK: opening a FIFO waits for a writer otherwise.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = FileProblem{FileProblem::Kind::kSystem, std::strerror(errno), 0};
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    problem = FileProblem{FileProblem::Kind::kSystem, std::strerror(errno), 0};
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = FileProblem{FileProblem::Kind::kWhat, WhatIsNotAFile(st.st_mode), 0};
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::string SizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::optional<FileProblem> ReadWholeFile(const std::string& path, std::size_t cap, const char* what,
                                         std::string& out) {
  FileProblem problem;
  const int fd = OpenRegularFile(path, problem);
  if (fd < 0) return problem;
  struct stat st;
  ::fstat(fd, &st);
  const auto tooLarge = [&](uint64_t size) {
    ::close(fd);
    return FileProblem{FileProblem::Kind::kWhat,
                       "is " + std::to_string(size) + " bytes, more than the " + SizeText(cap) + " that " + what +
                           " may hold",
                       0};
  };
  if (static_cast<uint64_t>(st.st_size) > cap) return tooLarge(static_cast<uint64_t>(st.st_size));
  out.clear();
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      out.clear();
      return System(error);
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the cap all the same.
    if (out.size() + static_cast<std::size_t>(n) > cap) return tooLarge(out.size() + static_cast<std::size_t>(n));
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::nullopt;
}

std::optional<FileProblem> WriteWholeFile(const std::string& path, std::string_view data,
                                          const std::vector<std::string>& protectedFiles) {
  if (const auto which = ProtectedIndex(path, protectedFiles)) {
    return FileProblem{FileProblem::Kind::kProtected, "", *which};
  }
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return FileProblem{FileProblem::Kind::kWhat, "is a folder", 0};
  if (exists && !S_ISREG(st.st_mode)) return WriteInPlace(path, data);

  // Beside the file a link names, so that the rename replaces the file,
  // not the link.
  const std::string target = exists ? Resolved(path) : path;
  std::string temp = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return System(errno);
  const auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return System(error);
  };
  if (::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode()) != 0) return fail(errno);
  if (!WriteAll(fd, data) || ::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return System(error);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return System(error);
  }
  // The rename itself reaches the disk with the folder.
  const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return std::nullopt;
}

std::string Shown(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kDigits[u >> 4];
      out += kDigits[u & 15];
    }
  }
  return out;
}

}  // namespace cli
