#pragma once
// The page's files as `kit85 serve` finds them: a request target turned into
// plain names, and a file opened beneath the root folder so that the check
// and the read are one and the same open file.
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli::serve {

// The names that a request target's path names below the root ("/" is
// index.html), each percent-decoded; nullopt when the path could name
// anything but a file below the root: it is split before decoding so that an
// encoded slash or backslash never makes a new name, and empty names, dot
// names (".", "..", hidden files), control bytes and malformed escapes are
// refused. The query is ignored.
std::optional<std::vector<std::string>> TargetNames(std::string_view target);

enum class Resolver {
  kBest,     // openat2 where the kernel has it, else kWalk
  kOpenat2,  // openat2(RESOLVE_BENEATH) only; fails with ENOSYS without it
  kWalk,     // every name opened with O_NOFOLLOW from the folder before it
};

// Opens the regular file `names` beneath the folder `rootFd` and fills
// `info` from the open descriptor. Symlinks are followed only while every
// step stays beneath the root (an absolute link or one that climbs above the
// root is refused), checked on the very descriptors that are opened, so a
// folder swapped for a symlink mid-request cannot lead out. Returns the
// descriptor (close-on-exec, non-blocking) or -1 with errno set.
int OpenBeneath(int rootFd, const std::vector<std::string>& names, struct stat& info,
                Resolver resolver = Resolver::kBest);

// The Content-Type of a file by its name's extension.
std::string ContentTypeFor(std::string_view name);

}  // namespace cli::serve
