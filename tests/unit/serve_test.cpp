// `kit85 serve`: the real binary on a free loopback port, asked with raw
// HTTP requests so that the request targets reach it byte for byte.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>


#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' data:; connect-src 'self'; media-src 'self'; object-src 'none'; "
    "base-uri 'none'; frame-ancestors 'none'; form-action 'none'";
const char* const kSecret = "TOP SECRET 8085";
const char* const kGzipApp = "GZIP OF app.js";

// A safety bound for a child that misbehaves, so a fault fails the test
// instead of hanging it; nothing here measures speed.
constexpr auto kLimit = std::chrono::seconds(30);

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A `kit85 serve` process with its standard output and error on pipes.
class Child {
 public:
  // With fdHeadroom, the child may open only that many more descriptors
  // than it holds at the start (RLIMIT_NOFILE set just before the exec).
  Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
        bool clearRootEnv = true, int fdHeadroom = 0) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::close(out[0]);
      ::close(err[0]);
      if (clearRootEnv) ::unsetenv("KIT85_WEB_ROOT");
      for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
      if (fdHeadroom > 0) {
        // A new descriptor takes the lowest free number below the limit.
        int free = 0, limit = 0;
        while (free < fdHeadroom) free += ::fcntl(limit++, F_GETFD) == -1 ? 1 : 0;
        rlimit r{};
        ::getrlimit(RLIMIT_NOFILE, &r);
        r.rlim_cur = r.rlim_max = static_cast<rlim_t>(limit);  // the server raises a soft limit to the hard
        ::setrlimit(RLIMIT_NOFILE, &r);
      }
      std::vector<char*> argv;
      std::string binary = KIT85_BINARY;
      argv.push_back(binary.data());
      std::vector<std::string> copy = args;
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }

  // The first line of standard output, or nullopt if the child ends first.
  std::optional<std::string> FirstLine() {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c;
      if (::read(out_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line += c;
    }
    return std::nullopt;
  }

  // Waits for the exit (killing a child that outlives the bound) and
  // collects what is left on both pipes; returns the exit code, -1 when the
  // child did not end by itself.
  int Wait() {
    const auto end = std::chrono::steady_clock::now() + kLimit;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      Drain(50);
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return -1;
      }
    }
    exited_ = true;
    while (Drain(0)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void Signal(int sig) { ::kill(pid_, sig); }
  const std::string& err() const { return errText_; }
  const std::string& out() const { return outText_; }

 private:
  bool Drain(int timeoutMs) {
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(p, 2, timeoutMs) <= 0) return false;
    bool got = false;
    char buf[4096];
    if (p[0].revents & POLLIN) {
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n > 0) outText_.append(buf, n), got = true;
    }
    if (p[1].revents & POLLIN) {
      const ssize_t n = ::read(err_, buf, sizeof buf);
      if (n > 0) errText_.append(buf, n), got = true;
    }
    return got;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool exited_ = false;
  std::string outText_, errText_;
};

struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Everything the server sends until it closes (or 10 s of silence).
std::string ReadToClose(int fd) {
  std::string raw;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) raw.append(buf, n);
  return raw;
}

// One reply from the front of `raw`, which loses it; a reply to HEAD or a
// 304 has no body whatever its Content-Length says.
Reply TakeReply(std::string& raw, bool bodyless = false) {
  Reply reply;
  const auto headEnd = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return reply;
  reply.status = std::stoi(raw.substr(9, 3));
  std::size_t pos = raw.find("\r\n") + 2;
  while (pos < headEnd) {
    const auto eol = raw.find("\r\n", pos);
    const std::string line = raw.substr(pos, eol - pos);
    const auto colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    reply.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    pos = eol + 2;
  }
  std::size_t length = raw.size() - headEnd - 4;
  if (bodyless || reply.status == 304) {
    length = 0;
  } else if (!reply.header("content-length").empty()) {
    length = std::min<std::size_t>(length, std::stoul(reply.header("content-length")));
  }
  reply.body = raw.substr(headEnd + 4, length);
  raw.erase(0, headEnd + 4 + length);
  return reply;
}

// One request on a fresh connection; the target goes out exactly as given,
// with the extra header lines (each ending in CRLF) after the usual ones.
Reply Ask(int port, const std::string& method, const std::string& target, const std::string& extra = "") {
  const int fd = Connect(port);
  if (fd < 0) return {};
  SendAll(fd, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 0\r\n" +
                  extra + "\r\n");
  std::string raw = ReadToClose(fd);
  ::close(fd);
  return TakeReply(raw, method == "HEAD");
}

int PortOf(const std::string& addressLine) {
  const std::string prefix = "Kit85 is at http://127.0.0.1:";
  if (addressLine.rfind(prefix, 0) != 0 || addressLine.back() != '/') return -1;
  return std::stoi(addressLine.substr(prefix.size()));
}

// One page folder, with a secret beside it, symlinks in and out, and a
// sibling folder whose name begins with the page folder's name.
class ServeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = fs::temp_directory_path() / ("kit85-serve-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    const fs::path page = base_ / "page";
    WriteFile(base_ / "secret.txt", kSecret);
    WriteFile(base_ / "page-old" / "x.txt", kSecret);
    WriteFile(page / "index.html", "<!doctype html><title>Kit85</title>");
    WriteFile(page / "app.js", "export const kit = 85;\n");
    WriteFile(page / "kit85.wasm", std::string("\0asm\1\0\0\0", 8));
    WriteFile(page / "manifest.webmanifest", "{\"name\":\"Kit85\"}");
    WriteFile(page / "pages.css", "body{}");
    WriteFile(page / "data.json", "[]");
    WriteFile(page / "blob.bin", "\x01\x02");
    WriteFile(page / "icons" / "icon-192.png", "\x89PNG");
    WriteFile(page / "icons" / "seven segment.svg", "<svg/>");
    WriteFile(page / ".hidden", kSecret);
    // Compressed copies as the build leaves them (the server never looks
    // inside, so any bytes do): one as new as its file, one older.
    WriteFile(page / "app.js.gz", kGzipApp);
    fs::last_write_time(page / "app.js.gz", fs::last_write_time(page / "app.js"));
    WriteFile(page / "stale.css", "p{}");
    WriteFile(page / "stale.css.gz", "GZIP OF AN OLDER stale.css");
    fs::last_write_time(page / "stale.css.gz", fs::last_write_time(page / "stale.css") - std::chrono::hours(1));
    fs::create_symlink("app.js", page / "inner.js");
    fs::create_symlink(base_ / "secret.txt", page / "out.txt");
    fs::create_symlink("../page-old/x.txt", page / "sib.txt");
    fs::create_symlink(base_, page / "outdir");
    root_ = page.string();

    server_ = new Child({"serve", "--port", "0", "--root", root_});
    const auto line = server_->FirstLine();
    ASSERT_TRUE(line) << "no address line";
    port_ = PortOf(*line);
    ASSERT_GT(port_, 0) << *line;
  }
  static void TearDownTestSuite() {
    if (server_) {
      server_->Signal(SIGTERM);
      const int code = server_->Wait();
      EXPECT_EQ(code, 0) << "SIGTERM should stop the server cleanly: " << server_->err();
      delete server_;
      server_ = nullptr;
    }
    fs::remove_all(base_);
  }

  static inline fs::path base_;
  static inline std::string root_;
  static inline Child* server_ = nullptr;
  static inline int port_ = 0;
};

TEST_F(ServeTest, ServesPageFilesWithTheirTypesAndTheStrictPolicy) {
  struct Case {
    const char* target;
    const char* type;
    std::string body;
  };
  const Case cases[] = {
      {"/", "text/html; charset=utf-8", "<!doctype html><title>Kit85</title>"},
      {"/index.html", "text/html; charset=utf-8", "<!doctype html><title>Kit85</title>"},
      {"/app.js", "text/javascript; charset=utf-8", "export const kit = 85;\n"},
      {"/app.js?v=2&x=/../secret.txt", "text/javascript; charset=utf-8", "export const kit = 85;\n"},
      {"/inner.js", "text/javascript; charset=utf-8", "export const kit = 85;\n"},  // symlink inside
      {"/kit85.wasm", "application/wasm", std::string("\0asm\1\0\0\0", 8)},
      {"/manifest.webmanifest", "application/manifest+json", "{\"name\":\"Kit85\"}"},
      {"/pages.css", "text/css; charset=utf-8", "body{}"},
      {"/data.json", "application/json", "[]"},
      {"/icons/icon-192.png", "image/png", "\x89PNG"},
      {"/icons/seven%20segment.svg", "image/svg+xml", "<svg/>"},
      {"/blob.bin", "application/octet-stream", "\x01\x02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Reply r = Ask(port_, "GET", c.target);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.header("content-type"), c.type);
    EXPECT_EQ(r.header("content-security-policy"), kPolicy);
    EXPECT_EQ(r.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(r.header("cache-control"), "no-cache");
  }
}

TEST_F(ServeTest, HeadGivesTheHeadersAndNoBody) {
  const Reply r = Ask(port_, "HEAD", "/app.js");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-length"), "23");
  EXPECT_EQ(r.header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(r.body, "");
}

TEST_F(ServeTest, OnlyGetAndHeadAreAnswered) {
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
    SCOPED_TRACE(method);
    const Reply r = Ask(port_, method, "/index.html");
    EXPECT_EQ(r.status, 405);
    EXPECT_EQ(r.header("allow"), "GET, HEAD");
    EXPECT_EQ(r.header("content-security-policy"), kPolicy);
  }
}

TEST_F(ServeTest, NothingOutsideThePageFolderAndNoOddNamesAreServed) {
  const char* const targets[] = {
      // climbing out, plainly and encoded
      "/../secret.txt",
      "/icons/../../secret.txt",
      "/%2e%2e/secret.txt",
      "/%2E%2E/secret.txt",
      "/..%2fsecret.txt",
      "/%2e%2e%2Fsecret.txt",
      "/icons/%2e%2e/%2e%2e/secret.txt",
      "/..%252fsecret.txt",
      "/%c0%ae%c0%ae/secret.txt",
      // backslashes, raw and encoded
      "/..\\secret.txt",
      "/..%5csecret.txt",
      "/icons/..%5C..%5Csecret.txt",
      // absolute paths and other target forms
      "//secret.txt",
      "/%2ftmp%2fsecret.txt",
      "//etc/passwd",
      "/etc/passwd",
      "http://127.0.0.1/../secret.txt",
      "secret.txt",
      "*",
      // symlinks that lead out, to a sibling sharing the folder's name prefix
      "/out.txt",
      "/outdir/secret.txt",
      "/sib.txt",
      // dot names, control bytes, malformed escapes, folders
      "/.hidden",
      "/%2ehidden",
      "/./index.html",
      "/index.html%00.png",
      "/index.html%00",
      "/index%0a.html",
      "/%",
      "/%2",
      "/%zz",
      "/icons",
      "/icons/",
      "/index.html/",
      // simply missing
      "/missing.js",
      "/icons/missing.png",
  };
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    const Reply r = Ask(port_, "GET", target);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body.find(kSecret), std::string::npos);
    EXPECT_EQ(r.header("content-security-policy"), kPolicy);
    EXPECT_EQ(r.header("x-content-type-options"), "nosniff");
  }
}

TEST_F(ServeTest, APortThatIsTakenIsNamedAndFails) {
  Child second({"serve", "--port", std::to_string(port_), "--root", root_});
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(second.err().find("127.0.0.1:" + std::to_string(port_)), std::string::npos) << second.err();
  EXPECT_NE(second.err().find("taken"), std::string::npos) << second.err();
  EXPECT_EQ(second.out(), "");
  // The first server still answers.
  EXPECT_EQ(Ask(port_, "GET", "/").status, 200);
}

TEST_F(ServeTest, TheRootComesFromTheOptionThenTheEnvironment) {
  const fs::path empty = base_ / "empty";
  fs::create_directories(empty);
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* servedFrom;  // nullptr: refused, naming the folder below
    std::string named;
  };
  const Case cases[] = {
      {{"serve", "--port", "0"}, {{"KIT85_WEB_ROOT", root_}}, "env", ""},
      {{"serve", "--port", "0", "--root", root_}, {{"KIT85_WEB_ROOT", empty.string()}}, "option", ""},
      {{"serve", "--port", "0", "--root", empty.string()}, {}, nullptr, empty.string()},
      {{"serve", "--port", "0", "--root", (base_ / "nowhere").string()}, {}, nullptr, (base_ / "nowhere").string()},
      {{"serve", "--port", "0"}, {{"KIT85_WEB_ROOT", empty.string()}}, nullptr, empty.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.servedFrom ? c.servedFrom : c.named);
    Child child(c.args, c.env);
    if (c.servedFrom) {
      const auto line = child.FirstLine();
      ASSERT_TRUE(line);
      const int port = PortOf(*line);
      ASSERT_GT(port, 0) << *line;
      EXPECT_EQ(Ask(port, "GET", "/app.js").body, "export const kit = 85;\n");
      child.Signal(SIGINT);
      EXPECT_EQ(child.Wait(), 0) << "SIGINT should stop the server cleanly: " << child.err();
    } else {
      EXPECT_EQ(child.Wait(), 1);
      EXPECT_NE(child.err().find(c.named), std::string::npos) << child.err();
      EXPECT_NE(child.err().find("index.html"), std::string::npos) << child.err();
    }
  }
}

TEST_F(ServeTest, SlowAndIdleClientsDoNotHoldUpTheOthers) {
  // 200 connections: half never send a byte, half stop in the middle of
  // their header fields, as a client sending a byte a second would.
  std::vector<int> slow;
  for (int i = 0; i < 200; ++i) {
    const int fd = Connect(port_);
    ASSERT_GE(fd, 0) << "connection " << i;
    if (i % 2) SendAll(fd, "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1");
    slow.push_back(fd);
  }
  const auto start = std::chrono::steady_clock::now();
  const Reply r = Ask(port_, "GET", "/app.js");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "export const kit = 85;\n");
  // A sanity bound only; bench/serve_bench measures the latency.
  EXPECT_LT(took, std::chrono::seconds(5));
  // The slow ones are still open and are answered once they finish.
  SendAll(slow[1], "\r\nConnection: close\r\n\r\n");
  std::string raw = ReadToClose(slow[1]);
  EXPECT_EQ(TakeReply(raw).status, 200);
  for (int fd : slow) ::close(fd);
}

TEST_F(ServeTest, ABurstOfClientsIsAllAnswered) {
  std::vector<int> fds;
  for (int i = 0; i < 200; ++i) {
    const int fd = Connect(port_);
    ASSERT_GE(fd, 0) << "connection " << i;
    SendAll(fd, "GET /pages.css HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    fds.push_back(fd);
  }
  int answered = 0;
  for (int fd : fds) {
    std::string raw = ReadToClose(fd);
    answered += TakeReply(raw).body == "body{}";
    ::close(fd);
  }
  EXPECT_EQ(answered, 200);
}

TEST_F(ServeTest, AHeadMustArriveInTimeAndAnIdleConnectionIsClosed) {
  // Three connections at once: one sends nothing, one idles after an
  // answer, and one sends its head a byte at a time and never finishes it.
  struct Watched {
    int fd;
    std::string got;
    std::optional<std::chrono::steady_clock::duration> closedAfter;
  };
  const auto start = std::chrono::steady_clock::now();
  Watched silent{Connect(port_), "", {}}, kept{Connect(port_), "", {}}, drip{Connect(port_), "", {}};
  ASSERT_GE(silent.fd, 0);
  ASSERT_GE(kept.fd, 0);
  ASSERT_GE(drip.fd, 0);
  SendAll(kept.fd, "GET /pages.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const std::string head = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Drip: " + std::string(200, 'x');
  std::size_t dripped = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20) &&
         !(silent.closedAfter && kept.closedAfter && drip.closedAfter)) {
    // The drip goes on past the idle timeout: only the head's deadline ends it.
    if (!drip.closedAfter && dripped < head.size()) SendAll(drip.fd, head.substr(dripped++, 1));
    for (Watched* w : {&silent, &kept, &drip}) {
      char buf[4096];
      while (!w->closedAfter) {
        const ssize_t n = ::recv(w->fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
          w->got.append(buf, n);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
          w->closedAfter = std::chrono::steady_clock::now() - start;
        } else {
          break;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(silent.closedAfter && kept.closedAfter && drip.closedAfter) << "a connection outlived every deadline";
  EXPECT_EQ(silent.got, "");
  EXPECT_EQ(kept.got.rfind("HTTP/1.1 200", 0), 0u) << kept.got;
  EXPECT_EQ(drip.got.rfind("HTTP/1.1 408", 0), 0u) << drip.got;
  // The head's deadline, counted from its first byte, is well past the idle
  // timeout that closed the other two.
  EXPECT_GT(*drip.closedAfter, *silent.closedAfter + std::chrono::seconds(2));
  EXPECT_GT(*drip.closedAfter, *kept.closedAfter + std::chrono::seconds(2));
  for (int fd : {silent.fd, kept.fd, drip.fd}) ::close(fd);
}

// Header fields "X-N: value" of the given count and value length.
std::string Fields(int count, std::size_t valueLength) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "X-" + std::to_string(i) + ": " + std::string(valueLength, 'v') + "\r\n";
  return out;
}

TEST_F(ServeTest, OversizedOrMalformedHeadsAreRefused) {
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const std::string get = "GET /pages.css HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  const Case cases[] = {
      {"100 fields in all", get + Fields(98, 10) + "\r\n", 200},
      {"101 fields", get + Fields(99, 10) + "\r\n", 431},
      {"a million fields", get + Fields(1000000, 0) + "\r\n", 431},
      {"15 KB of fields", get + Fields(3, 5000) + "\r\n", 200},
      {"17 KB of fields", get + Fields(2, 8500) + "\r\n", 431},
      {"one endless field", get + "X-Long: " + std::string(1 << 20, 'v') + "\r\n\r\n", 431},
      {"an 8 KB target", "GET /" + std::string(8000, 'a') + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 404},
      {"a 9 KB target", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 414},
      {"an endless request line", "GET /" + std::string(1 << 20, 'a'), 414},
      {"a folded field", get + "X-A: 1\r\n  folded\r\n\r\n", 400},
      {"a space before the colon", get + "X-A : 1\r\n\r\n", 400},
      {"a line without a colon", get + "nonsense\r\n\r\n", 400},
      {"no version", "GET /pages.css\r\n\r\n", 400},
      {"HTTP/2.0", "GET /pages.css HTTP/2.0\r\n\r\n", 505},
      {"bare LF line ends", "GET /pages.css HTTP/1.1\nHost: 127.0.0.1\nConnection: close\n\n", 200},
      {"two lengths", get + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
      {"lengths 0 then 37", get + "Content-Length: 0\r\nContent-Length: 37\r\n\r\n", 400},
      {"two equal lengths", get + "Content-Length: 0\r\nContent-Length: 0\r\n\r\n", 200},
      {"HTTP/1.1 without Host", "GET /pages.css HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
      {"two Hosts", get + "Host: 127.0.0.1\r\n\r\n", 400},
      {"HTTP/1.0 without Host", "GET /pages.css HTTP/1.0\r\n\r\n", 200},
      {"an absolute-form target", "GET http://127.0.0.1/pages.css HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
       200},
      {"an absolute-form target, query only", "GET HTTP://kit:8085?x HTTP/1.1\r\nHost: kit\r\nConnection: close\r\n\r\n",
       200},
      {"a body too large", get + "Content-Length: 1000000\r\n\r\n", 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = Connect(port_);
    ASSERT_GE(fd, 0);
    // Sent from a thread: the server may answer (and close) long before a
    // request of a million fields is all out.
    std::thread sender([fd, &c] { SendAll(fd, c.request); });
    std::string raw = ReadToClose(fd);
    sender.join();
    ::close(fd);
    const Reply r = TakeReply(raw);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.header("content-security-policy"), kPolicy);
  }
  // Still serving.
  EXPECT_EQ(Ask(port_, "GET", "/pages.css").status, 200);
}

TEST_F(ServeTest, AFolderSwappedForASymlinkNeverLeadsOutside) {
  // page/swap is a folder with f.txt, page/swap-out a symlink to a folder
  // outside with its own f.txt; a thread exchanges the two names over and
  // over while the file is asked for.
  const fs::path page = root_;
  WriteFile(page / "swap" / "f.txt", "inside");
  WriteFile(base_ / "outside" / "f.txt", kSecret);
  fs::create_symlink("../outside", page / "swap-out");
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    const std::string a = (page / "swap").string(), b = (page / "swap-out").string();
    while (!stop) {
      if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  int inside = 0, refused = 0, leaked = 0;
  // Kept-alive connections, so that many requests fit in little time.
  for (int round = 0; round < 40; ++round) {
    const int fd = Connect(port_);
    ASSERT_GE(fd, 0);
    std::string requests;
    for (int i = 0; i < 100; ++i) requests += "GET /swap/f.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    requests += "GET /swap/f.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::thread sender([fd, &requests] { SendAll(fd, requests); });
    std::string raw = ReadToClose(fd);
    sender.join();
    ::close(fd);
    for (Reply r = TakeReply(raw); r.status != 0; r = TakeReply(raw)) {
      if (r.body.find(kSecret) != std::string::npos) ++leaked;
      if (r.status == 200 && r.body == "inside") ++inside;
      if (r.status == 404) ++refused;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(leaked, 0);
  EXPECT_EQ(inside + refused, 40 * 101);
  EXPECT_GT(inside, 0);
  EXPECT_GT(swaps.load(), 100);
}

TEST_F(ServeTest, ARangeGets206AndOnePastTheEnd416) {
  // app.js holds 23 bytes.
  struct Case {
    const char* range;
    int status;
    const char* contentRange;  // "" for none
    std::string body;
  };
  const Case cases[] = {
      {"bytes=0-5", 206, "bytes 0-5/23", "export"},
      {"bytes=7-", 206, "bytes 7-22/23", "const kit = 85;\n"},
      {"bytes=-4", 206, "bytes 19-22/23", "85;\n"},
      {"bytes=-100", 206, "bytes 0-22/23", "export const kit = 85;\n"},
      {"bytes=20-1000", 206, "bytes 20-22/23", "5;\n"},
      {"bytes=22-22", 206, "bytes 22-22/23", "\n"},
      {"bytes=23-", 416, "bytes */23", ""},
      {"bytes=100-200", 416, "bytes */23", ""},
      {"bytes=-0", 416, "bytes */23", ""},
      // Not one well-formed byte range: the whole file.
      {"bytes=0-1,3-4", 200, "", "export const kit = 85;\n"},
      {"bytes=5-2", 200, "", "export const kit = 85;\n"},
      {"bytes=x-", 200, "", "export const kit = 85;\n"},
      {"lines=0-1", 200, "", "export const kit = 85;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const Reply r = Ask(port_, "GET", "/app.js", std::string("Range: ") + c.range + "\r\n");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.header("content-range"), c.contentRange);
    if (c.status != 416) {
      EXPECT_EQ(r.body, c.body);
      EXPECT_EQ(r.header("content-length"), std::to_string(c.body.size()));
      EXPECT_EQ(r.header("accept-ranges"), "bytes");
      EXPECT_EQ(r.header("content-type"), "text/javascript; charset=utf-8");
    }
  }
  // If-Range: the range only for the copy the client holds.
  const std::string tag = Ask(port_, "GET", "/app.js").header("etag");
  EXPECT_EQ(Ask(port_, "GET", "/app.js", "Range: bytes=0-5\r\nIf-Range: " + tag + "\r\n").status, 206);
  EXPECT_EQ(Ask(port_, "GET", "/app.js", "Range: bytes=0-5\r\nIf-Range: \"other\"\r\n").status, 200);
  // HEAD ignores Range.
  EXPECT_EQ(Ask(port_, "HEAD", "/app.js", "Range: bytes=0-5\r\n").status, 200);
}

TEST_F(ServeTest, ValidatorsAnswerConditionalRequestsWith304) {
  const fs::path file = fs::path(root_) / "changing.txt";
  WriteFile(file, "first");
  const Reply first = Ask(port_, "GET", "/changing.txt");
  ASSERT_EQ(first.status, 200);
  const std::string tag = first.header("etag");
  const std::string modified = first.header("last-modified");
  ASSERT_EQ(tag.front(), '"') << "a strong entity tag: " << tag;
  ASSERT_EQ(modified.size(), 29u) << modified;
  EXPECT_EQ(modified.substr(25), " GMT");

  struct Case {
    const char* what;
    std::string fields;
    int status;
  };
  const Case cases[] = {
      {"the same tag", "If-None-Match: " + tag + "\r\n", 304},
      {"the tag among others", "If-None-Match: \"a\", " + tag + ", \"b\"\r\n", 304},
      {"the tag as a weak one", "If-None-Match: W/" + tag + "\r\n", 304},
      {"any tag", "If-None-Match: *\r\n", 304},
      {"another tag", "If-None-Match: \"other\"\r\n", 200},
      {"the same date", "If-Modified-Since: " + modified + "\r\n", 304},
      {"a later date", "If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT\r\n", 304},
      {"an earlier date", "If-Modified-Since: Thu, 01 Jan 1998 00:00:00 GMT\r\n", 200},
      {"a date that is no date", "If-Modified-Since: yesterday\r\n", 200},
      // The tag decides when both are there.
      {"another tag, the same date", "If-None-Match: \"other\"\r\nIf-Modified-Since: " + modified + "\r\n", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply r = Ask(port_, "GET", "/changing.txt", c.fields);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.header("etag"), tag);
    EXPECT_EQ(r.header("last-modified"), modified);
    EXPECT_EQ(r.header("cache-control"), "no-cache");
    EXPECT_EQ(r.body, c.status == 304 ? "" : "first");
  }

  // A new version of the file gets a new tag: the old one no longer matches.
  WriteFile(file, "second!");
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  const Reply changed = Ask(port_, "GET", "/changing.txt", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, "second!");
  EXPECT_NE(changed.header("etag"), tag);
  EXPECT_EQ(Ask(port_, "GET", "/changing.txt", "If-Modified-Since: " + modified + "\r\n").status, 200);
}

// The tag comes from the bytes: a rebuild that writes the same bytes again
// (a new time) keeps it, so a browser's copy stays good; other bytes get
// another tag even with the old size and time put back.
TEST_F(ServeTest, EntityTagsFollowTheContentNotTheFileTime) {
  const fs::path file = fs::path(root_) / "built.js";
  WriteFile(file, "const a = 1;\n");
  const auto when = fs::last_write_time(file);
  const std::string tag = Ask(port_, "GET", "/built.js").header("etag");
  ASSERT_EQ(tag.front(), '"');

  WriteFile(file, "const a = 1;\n");
  fs::last_write_time(file, when + std::chrono::seconds(30));
  const Reply again = Ask(port_, "GET", "/built.js", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.header("etag"), tag);

  WriteFile(file, "const a = 2;\n");  // the same size
  fs::last_write_time(file, when + std::chrono::seconds(30));
  const Reply other = Ask(port_, "GET", "/built.js", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.body, "const a = 2;\n");
  EXPECT_NE(other.header("etag"), tag);
  // Two files of the same bytes share their tag wherever they are.
  WriteFile(fs::path(root_) / "copy.js", "const a = 2;\n");
  EXPECT_EQ(Ask(port_, "GET", "/copy.js").header("etag"), other.header("etag"));
}

TEST_F(ServeTest, ACompressedCopyGoesToClientsThatAcceptGzip) {
  struct Case {
    const char* acceptEncoding;  // nullptr: no such field
    bool gzip;
  };
  const Case cases[] = {
      {nullptr, false},
      {"gzip", true},
      {"gzip, deflate, br", true},
      {"br;q=1.0, gzip;q=0.8", true},
      {"GZIP", true},
      {"*", true},
      {"identity", false},
      {"br", false},
      {"gzip;q=0", false},
      {"gzip;q=0.000, *", false},
      {"*;q=0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acceptEncoding ? c.acceptEncoding : "(none)");
    const std::string field = c.acceptEncoding ? std::string("Accept-Encoding: ") + c.acceptEncoding + "\r\n" : "";
    const Reply r = Ask(port_, "GET", "/app.js", field);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, c.gzip ? kGzipApp : "export const kit = 85;\n");
    EXPECT_EQ(r.header("content-encoding"), c.gzip ? "gzip" : "");
    EXPECT_EQ(r.header("vary"), "Accept-Encoding");
    EXPECT_EQ(r.header("content-type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(r.header("content-length"), std::to_string(r.body.size()));
  }
  const Reply packed = Ask(port_, "GET", "/app.js", "Accept-Encoding: gzip\r\n");
  const Reply plain = Ask(port_, "GET", "/app.js");
  EXPECT_NE(packed.header("etag"), plain.header("etag"));
  EXPECT_EQ(Ask(port_, "GET", "/app.js", "Accept-Encoding: gzip\r\nIf-None-Match: " + packed.header("etag") + "\r\n").status,
            304);
  EXPECT_EQ(Ask(port_, "GET", "/app.js", "If-None-Match: " + packed.header("etag") + "\r\n").status, 200);
  // A Range request is a range of the file itself.
  const Reply ranged = Ask(port_, "GET", "/app.js", "Accept-Encoding: gzip\r\nRange: bytes=0-5\r\n");
  EXPECT_EQ(ranged.status, 206);
  EXPECT_EQ(ranged.body, "export");
  EXPECT_EQ(ranged.header("content-encoding"), "");
  // A copy older than its file is stale and never sent; a file with no copy
  // does not vary.
  const Reply stale = Ask(port_, "GET", "/stale.css", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(stale.body, "p{}");
  EXPECT_EQ(stale.header("content-encoding"), "");
  EXPECT_EQ(Ask(port_, "GET", "/pages.css", "Accept-Encoding: gzip\r\n").header("vary"), "");
  // The copies are no files of the page under their own names.
  for (const char* name : {"/app.js.gz", "/stale.css.gz", "/app.js.GZ"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Ask(port_, "GET", name, "Accept-Encoding: gzip\r\n").status, 404);
  }
}

TEST_F(ServeTest, OneConnectionCarriesManyRequests) {
  const int fd = Connect(port_);
  ASSERT_GE(fd, 0);
  // Pipelined, a body that is read and dropped, HEAD, then the close.
  SendAll(fd,
          "GET /pages.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
          "GET /data.json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello"
          "HEAD /app.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
          "POST /app.js HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc"
          "GET /missing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
          "GET /blob.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  std::string raw = ReadToClose(fd);
  ::close(fd);
  const Reply css = TakeReply(raw);
  const Reply json = TakeReply(raw);
  const Reply head = TakeReply(raw, true);
  const Reply post = TakeReply(raw);
  const Reply missing = TakeReply(raw);
  const Reply blob = TakeReply(raw);
  EXPECT_EQ(css.body, "body{}");
  EXPECT_EQ(json.body, "[]");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), "23");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(blob.body, "\x01\x02");
  EXPECT_EQ(blob.header("connection"), "close");
  EXPECT_EQ(raw, "");

  // HTTP/1.0 closes after one answer unless it asks to keep the connection.
  const int old = Connect(port_);
  SendAll(old, "GET /pages.css HTTP/1.0\r\n\r\nGET /pages.css HTTP/1.0\r\n\r\n");
  std::string oldRaw = ReadToClose(old);
  ::close(old);
  EXPECT_EQ(TakeReply(oldRaw).body, "body{}");
  EXPECT_EQ(oldRaw, "");
}

TEST(ServeArguments, BadArgumentsExitTwoWithUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"--port"},          {"--port", "x"},     {"--port", "65536"}, {"--port", "-1"},
      {"--port", "80a"},   {"--port", ""},      {"--port", "+80"},   {"--port=99999"},
      {"--host"},          {"--host", ""},      {"--root"},          {"--root", ""},
      {"--bogus"},         {"extra"},           {"-p", "80"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> full = {"serve"};
    full.insert(full.end(), args.begin(), args.end());
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    Child child(full);
    EXPECT_EQ(child.Wait(), 2);
    EXPECT_NE(child.err().find("usage: kit85 serve"), std::string::npos) << child.err();
    EXPECT_EQ(child.out(), "");
  }
}

// Out of descriptors, a file that exists is no 404: the server answers
// 503 with Retry-After, says so once on standard error, and serves again
// once descriptors are free. The server keeps one descriptor free after
// taking connections (it closes the longest idle one for it), so the
// shortage is made by two large answers that the client does not read,
// each holding its file open, and requests on connections already taken.
TEST_F(ServeTest, OutOfDescriptorsIsAnswered503AndLoggedOnce) {
  const fs::path big = fs::path(root_) / "big.bin";
  std::ofstream{big};
  fs::resize_file(big, std::uintmax_t{64} << 20);  // sparse: no disk taken
  Child server({"serve", "--port", "0", "--root", root_}, {}, true, 12);
  const auto line = server.FirstLine();
  ASSERT_TRUE(line) << "no address line: " << server.err();
  const int port = PortOf(*line);
  ASSERT_GT(port, 0) << *line;
  // One reply of a connection that stays open: its head and short body.
  const auto reply = [](int fd) {
    std::string raw;
    char buf[4096];
    while (true) {
      const auto end = raw.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::string copy = raw;
        const Reply r = TakeReply(copy, true);
        const std::size_t length = r.header("content-length").empty() ? 0 : std::stoul(r.header("content-length"));
        if (raw.size() >= end + 4 + length) return TakeReply(raw);
      }
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return Reply{};
      raw.append(buf, static_cast<std::size_t>(n));
    }
  };
  const std::string small = "GET /pages.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string large = "GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // More connections than descriptors: the earliest are closed to make
  // room, the last few are open and idle.
  std::vector<int> conns;
  for (int i = 0; i < 24; ++i) {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    conns.push_back(fd);
    SendAll(fd, small);
    ASSERT_EQ(reply(fd).status, 200) << i;
  }
  const std::size_t k = conns.size() - 1;
  int busy = 0;
  for (std::size_t holder : {k, k - 2}) {
    SendAll(conns[holder], large);  // holds its file open, unread
    SendAll(conns[holder - 1], small);
    const Reply r = reply(conns[holder - 1]);
    EXPECT_EQ(r.status, 503) << holder;
    EXPECT_EQ(r.header("retry-after"), "1");
    busy += r.status == 503;
  }
  EXPECT_EQ(busy, 2);
  for (int fd : conns) ::close(fd);
  Reply again;
  for (int i = 0; i < 100 && again.status != 200; ++i) again = Ask(port, "GET", "/kit85.wasm");
  EXPECT_EQ(again.status, 200);
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0);
  fs::remove(big);
  std::size_t said = 0;
  for (std::size_t at = 0; (at = server.err().find("out of file descriptors", at)) != std::string::npos; ++at) ++said;
  EXPECT_EQ(said, 1u) << server.err();
}

}  // namespace
