// `kit85 serve` answering one client while others hold connections open
// without finishing a request (half silent, half stopped in mid-head), as a
// classroom's slow phones or a slowloris would. The figure to watch: a
// request's time with 200 slow connections stays that of an idle server,
// well under a second.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Server {
 public:
  Server() {
    root_ = fs::temp_directory_path() / ("kit85-serve-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    std::ofstream(root_ / "index.html") << "<!doctype html><title>Kit85</title>";
    std::ofstream(root_ / "kit85.js") << std::string(20000, 'k');
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      const std::string root = root_.string();
      ::execl(KIT85_BINARY, KIT85_BINARY, "serve", "--port", "0", "--root", root.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const auto colon = line.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("kit85 serve did not start: " + line);
    port_ = std::stoi(line.substr(colon + 1));
  }
  ~Server() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    fs::remove_all(root_);
  }
  int port() const { return port_; }

 private:
  fs::path root_;
  pid_t pid_ = -1;
  int port_ = 0;
};

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
  return fd;
}

// One whole request on a fresh connection; the bytes of the answer.
std::size_t Fetch(int port) {
  const int fd = Connect(port);
  const std::string request = "GET /kit85.js HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::size_t total = 0;
  char buf[16384];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) total += static_cast<std::size_t>(n);
  ::close(fd);
  return total;
}

void BM_RequestWithSlowClientsOpen(benchmark::State& state) {
  static Server server;
  std::vector<int> slow;
  for (int i = 0; i < state.range(0); ++i) {
    const int fd = Connect(server.port());
    if (i % 2) {
      const std::string part = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1";
      ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
    }
    slow.push_back(fd);
  }
  std::size_t bytes = 0;
  for (auto _ : state) bytes += Fetch(server.port());
  if (bytes < 20000 * static_cast<std::size_t>(state.iterations())) state.SkipWithError("short answers");
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  for (int fd : slow) ::close(fd);
}
BENCHMARK(BM_RequestWithSlowClientsOpen)->Arg(0)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
