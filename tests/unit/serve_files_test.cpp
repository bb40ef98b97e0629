// Opening a page file beneath the root: both ways of resolving (openat2 and
// the walk for kernels without it) must agree, and neither may be led out
// of the root by a symlink, a climbing name or a swap in mid-lookup.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "serve_files.h"

namespace fs = std::filesystem;
using cli::serve::OpenBeneath;
using cli::serve::Resolver;
using cli::serve::TargetNames;

namespace cli::serve {
void PrintTo(Resolver resolver, std::ostream* out) { *out << (resolver == Resolver::kOpenat2 ? "openat2" : "walk"); }
}  // namespace cli::serve

namespace {

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFd(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, n);
  return out;
}

bool HaveOpenat2() {
  // An empty path fails with ENOENT where the call exists.
  return !(::syscall(SYS_openat2, AT_FDCWD, "", nullptr, 0) < 0 && errno == ENOSYS);
}

class ServeFilesTest : public ::testing::TestWithParam<Resolver> {
 protected:
  void SetUp() override {
    if (GetParam() == Resolver::kOpenat2 && !HaveOpenat2()) GTEST_SKIP() << "no openat2 in this kernel";
    base_ = fs::temp_directory_path() / ("kit85-files-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    const fs::path root = base_ / "root";
    WriteFile(base_ / "secret.txt", "secret");
    WriteFile(base_ / "root-old" / "x.txt", "secret");
    WriteFile(root / "a.txt", "a");
    WriteFile(root / "sub" / "b.txt", "b");
    fs::create_symlink("a.txt", root / "to-a");
    fs::create_symlink("sub/b.txt", root / "to-b");
    fs::create_symlink("sub", root / "to-sub");
    fs::create_symlink("../a.txt", root / "sub" / "up-a");
    fs::create_symlink("sub/../a.txt", root / "through");
    fs::create_symlink("to-a", root / "chain");
    fs::create_symlink("loop", root / "loop");
    fs::create_symlink("../secret.txt", root / "out");
    fs::create_symlink((base_ / "secret.txt").string(), root / "absolute");
    fs::create_symlink("../root-old/x.txt", root / "sibling");
    fs::create_symlink("../root/a.txt", root / "out-and-back");
    fs::create_symlink("..", root / "sub" / "parent");
    fs::create_symlink("missing", root / "dangling");
    ::mkfifo((root / "fifo").c_str(), 0600);
    rootFd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(rootFd_, 0);
  }
  void TearDown() override {
    if (rootFd_ >= 0) ::close(rootFd_);
    fs::remove_all(base_);
  }

  // The content of the file opened, or "refused".
  std::string Open(const std::vector<std::string>& names) {
    struct stat info {};
    const int fd = OpenBeneath(rootFd_, names, info, GetParam());
    if (fd < 0) return "refused";
    EXPECT_TRUE(S_ISREG(info.st_mode));
    std::string content = ReadFd(fd);
    ::close(fd);
    return content;
  }

  fs::path base_;
  int rootFd_ = -1;
};

TEST_P(ServeFilesTest, SymlinksAreFollowedOnlyWhileTheyStayBeneathTheRoot) {
  struct Case {
    std::vector<std::string> names;
    const char* content;
  };
  const Case cases[] = {
      {{"a.txt"}, "a"},
      {{"sub", "b.txt"}, "b"},
      {{"to-a"}, "a"},
      {{"to-b"}, "b"},
      {{"to-sub", "b.txt"}, "b"},
      {{"sub", "up-a"}, "a"},
      {{"through"}, "a"},
      {{"chain"}, "a"},
      {{"sub", "parent", "a.txt"}, "a"},
      {{"out"}, "refused"},
      {{"absolute"}, "refused"},
      {{"sibling"}, "refused"},
      {{"out-and-back"}, "refused"},
      {{"sub", "parent", "parent", "secret.txt"}, "refused"},
      {{"loop"}, "refused"},
      {{"dangling"}, "refused"},
      {{"missing.txt"}, "refused"},
      {{"sub"}, "refused"},
      {{"to-sub"}, "refused"},
      {{"a.txt", "x"}, "refused"},
      {{"fifo"}, "refused"},  // and it must not block
  };
  for (const Case& c : cases) {
    std::string path;
    for (const auto& n : c.names) path += "/" + n;
    SCOPED_TRACE(path);
    EXPECT_EQ(Open(c.names), c.content);
  }
}

TEST_P(ServeFilesTest, AFolderSwappedForASymlinkMidLookupNeverLeadsOut) {
  const fs::path root = base_ / "root";
  WriteFile(root / "swap" / "f.txt", "inside");
  WriteFile(base_ / "outside" / "f.txt", "secret");
  fs::create_symlink("../outside", root / "swap-out");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string a = (root / "swap").string(), b = (root / "swap-out").string();
    while (!stop) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  });
  int inside = 0, leaked = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string got = Open({"swap", "f.txt"});
    inside += got == "inside";
    leaked += got == "secret";
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(leaked, 0);
  EXPECT_GT(inside, 0);
}

INSTANTIATE_TEST_SUITE_P(Resolvers, ServeFilesTest, ::testing::Values(Resolver::kOpenat2, Resolver::kWalk),
                         [](const auto& info) { return info.param == Resolver::kOpenat2 ? "Openat2" : "Walk"; });

TEST(ServeTargetNames, PathsSplitBeforeDecodingAndOddNamesRefused) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(TargetNames("/"), Names{"index.html"});
  EXPECT_EQ(TargetNames("/icons/seven%20segment.svg?v=1"), (Names{"icons", "seven segment.svg"}));
  EXPECT_EQ(TargetNames("/caf%C3%A9.txt"), Names{"caf\xC3\xA9.txt"});
  for (const char* target : {"", "x", "*", "//a", "/a/", "/.a", "/%2e%2e/a", "/a%2fb", "/a%5cb", "/a\\b", "/%00",
                             "/%", "/%4", "/%zz", "/a/./b", "/a/../b"}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(TargetNames(target));
  }
}

}  // namespace
