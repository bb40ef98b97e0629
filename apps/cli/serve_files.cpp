#include "serve_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>

namespace cli::serve {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> DecodeName(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '%') {
      if (i + 2 >= raw.size()) return std::nullopt;
      const int hi = HexValue(raw[i + 1]);
      const int lo = HexValue(raw[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\') return std::nullopt;
    out += c;
  }
  if (out.empty() || out[0] == '.') return std::nullopt;
  return out;
}

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
// As many symlinks as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// Non-blocking, so that a FIFO in the folder cannot stall the server; only a
// regular file is kept.
int KeepRegular(int fd, struct stat& info) {
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  return fd;
}

int OpenWithOpenat2(int rootFd, const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) {
    if (!path.empty()) path += '/';
    path += name;
  }
  open_how how{};
  how.flags = kOpenFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  // EAGAIN: a rename raced the lookup; the kernel asks for another try.
  for (int tries = 0; tries < 8; ++tries) {
    const long fd = ::syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN) return static_cast<int>(fd);
  }
  return -1;
}

// Closes the folders of a walk when it ends.
struct FolderStack {
  std::vector<int> fds;
  ~FolderStack() {
    for (int fd : fds) ::close(fd);
  }
};

// Names opened one at a time relative to the folder opened before, none of
// them followed by the kernel: a symlink met on the way is read and its
// target walked in its place, from the folder it lies in, so ".." in a link
// can only climb back through folders this walk has opened.
int OpenByWalking(int rootFd, const std::vector<std::string>& names) {
  std::deque<std::string> pending(names.begin(), names.end());
  FolderStack folders;
  int links = 0;
  while (!pending.empty()) {
    const std::string name = pending.front();
    pending.pop_front();
    if (name.empty() || name == ".") continue;
    const int here = folders.fds.empty() ? rootFd : folders.fds.back();
    if (name == "..") {
      if (folders.fds.empty()) {
        errno = EXDEV;
        return -1;
      }
      ::close(folders.fds.back());
      folders.fds.pop_back();
      continue;
    }
    const bool last = pending.empty();
    const int fd = ::openat(here, name.c_str(), kOpenFlags | O_NOFOLLOW | (last ? 0 : O_DIRECTORY));
    if (fd >= 0) {
      if (last) return fd;
      folders.fds.push_back(fd);
      continue;
    }
    if (errno != ELOOP && errno != ENOTDIR) return -1;
    char target[4096];
    const ssize_t n = ::readlinkat(here, name.c_str(), target, sizeof target);
    if (n < 0) {
      errno = ENOENT;
      return -1;
    }
    if (n == 0 || static_cast<std::size_t>(n) == sizeof target || target[0] == '/' || ++links > kMaxLinks) {
      errno = n > 0 && target[0] == '/' ? EXDEV : ELOOP;
      return -1;
    }
    // The link's own names come before what was left of the path.
    std::deque<std::string> linked;
    std::size_t start = 0;
    const std::string_view text(target, static_cast<std::size_t>(n));
    while (start <= text.size()) {
      std::size_t end = text.find('/', start);
      if (end == std::string_view::npos) end = text.size();
      linked.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
    // A link ending in "/" names a folder; only a file may end the path.
    if (linked.back().empty() && last) {
      errno = EISDIR;
      return -1;
    }
    pending.insert(pending.begin(), linked.begin(), linked.end());
    // Empty and "." names are skipped, so the last name must stay a real one.
    while (!pending.empty() && (pending.back().empty() || pending.back() == ".")) pending.pop_back();
    if (pending.empty()) {
      errno = EISDIR;
      return -1;
    }
  }
  errno = EISDIR;
  return -1;
}

std::atomic<bool> haveOpenat2{true};

}  // namespace

std::optional<std::vector<std::string>> TargetNames(std::string_view target) {
  std::string_view path = target.substr(0, target.find('?'));
  if (path.empty() || path[0] != '/') return std::nullopt;
  if (path == "/") path = "/index.html";
  if (path.back() == '/') return std::nullopt;  // no folder listings
  std::vector<std::string> names;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto name = DecodeName(path.substr(start, end - start));
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
    start = end + 1;
  }
  return names;
}

int OpenBeneath(int rootFd, const std::vector<std::string>& names, struct stat& info, Resolver resolver) {
  if (names.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (resolver == Resolver::kOpenat2 || (resolver == Resolver::kBest && haveOpenat2.load())) {
    const int fd = OpenWithOpenat2(rootFd, names);
    if (fd >= 0 || resolver == Resolver::kOpenat2) return KeepRegular(fd, info);
    // A kernel before 5.6, or a sandbox that filters the call.
    if (errno != ENOSYS && errno != EPERM) return -1;
    haveOpenat2 = false;
  }
  return KeepRegular(OpenByWalking(rootFd, names), info);
}

std::string ContentTypeFor(std::string_view name) {
  struct Type {
    const char* extension;
    const char* type;
  };
  static const Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wav", "audio/wav"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  };
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string extension(name.substr(dot));
    for (char& c : extension) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const Type& t : kTypes) {
      if (extension == t.extension) return t.type;
    }
  }
  return "application/octet-stream";
}

}  // namespace cli::serve
