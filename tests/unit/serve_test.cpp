// `kit85 serve`: the real binary on a free loopback port, asked with raw
// HTTP requests so that the request targets reach it byte for byte.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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
  Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
        bool clearRootEnv = true) {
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

// One request on a fresh connection; the target goes out exactly as given.
Reply Ask(int port, const std::string& method, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Reply reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return reply;
  }
  const std::string request =
      method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string raw;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) raw.append(buf, n);
  ::close(fd);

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
  reply.body = raw.substr(headEnd + 4);
  return reply;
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

}  // namespace
