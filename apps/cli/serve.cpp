// `kit85 serve`: the page's folder over HTTP, for a browser on this machine
// or, with --host, a classroom's.
//
// Only the regular files inside the root folder are served (serve_files.h
// says how a request target is read and a file opened beneath the root);
// whatever is refused gets a plain 404. One thread answers every connection
// from an epoll loop, so slow or idle clients cannot hold up the others, and
// every wait has its deadline.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "command_line.h"
#include "serve_http.h"

#ifndef KIT85_DEFAULT_WEB_ROOT
#define KIT85_DEFAULT_WEB_ROOT "build-web/web"
#endif

namespace cli {
namespace {

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8085;
  std::string root;
  bool rootGiven = false;
};

// A port is 0 to 65535 in plain decimal digits; 0 lets the system pick one.
std::optional<int> ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return std::nullopt;
  return value;
}

std::optional<std::string> CanonicalPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string UrlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

using Clock = std::chrono::steady_clock;

// A request's head must arrive within this time of its first byte; a
// connection that waits for its next request is closed after the idle time;
// an answer that makes no progress (a client that stops reading) ends the
// connection; a connection closed after an answer is still read (and the
// bytes dropped) for a moment, so that the client gets the answer rather
// than a reset.
constexpr auto kHeadDeadline = std::chrono::seconds(10);
constexpr auto kIdleTimeout = std::chrono::seconds(5);
constexpr auto kStallTimeout = std::chrono::seconds(30);
constexpr auto kLingerTime = std::chrono::seconds(2);
// How often the deadlines are checked.
constexpr auto kSweepPeriod = std::chrono::milliseconds(250);
// One sendfile call at most, so that a large file shares the thread.
constexpr std::size_t kSendChunk = 1 << 20;

struct Connection {
  enum class Phase { kReading, kWriting, kDiscarding, kLingering };
  int fd = -1;
  Phase phase = Phase::kReading;
  std::uint32_t events = 0;  // what epoll watches for it
  std::string in;            // received bytes of the request being read
  serve::RequestReader reader;
  serve::Answer answer;
  std::string out;  // the answer's head and short body
  std::size_t sent = 0;
  std::uint64_t discardLeft = 0;
  Clock::time_point deadline;
  bool answerOnDeadline = false;  // 408 when the deadline passes, else close
  bool corked = false;
};

// One thread, non-blocking sockets and epoll: a slow client costs a buffer
// and a descriptor, never a thread, so no number of them keeps the others
// waiting.
class Server {
 public:
  Server(int listenFd, int signalFd, int rootFd) : listenFd_(listenFd), signalFd_(signalFd), rootFd_(rootFd) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      // A classroom's connections need more descriptors than the usual
      // 1024; each answer holds a file open besides its socket.
      if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
      }
      maxConnections_ = limit.rlim_cur > 128 ? (limit.rlim_cur - 64) / 2 : 32;
    }
  }
  ~Server() {
    for (auto& [fd, connection] : connections_) Release(*connection);
    if (epoll_ >= 0) ::close(epoll_);
  }

  // Serves until SIGINT or SIGTERM (0), or until the loop itself fails (1).
  int Run() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0 || !Add(listenFd_, EPOLLIN) || !Add(signalFd_, EPOLLIN)) return Failed("epoll");
    listening_ = true;
    auto lastSweep = Clock::now();
    epoll_event events[256];
    while (true) {
      const int n = ::epoll_wait(epoll_, events, 256, static_cast<int>(kSweepPeriod.count()));
      if (n < 0 && errno != EINTR) return Failed("epoll_wait");
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == signalFd_) return 0;
        if (fd == listenFd_) {
          Accept();
          continue;
        }
        const auto it = connections_.find(fd);
        if (it != connections_.end()) Advance(*it->second);
      }
      const auto now = Clock::now();
      if (now - lastSweep >= kSweepPeriod) {
        lastSweep = now;
        Sweep(now);
      }
    }
  }

 private:
  int Failed(const char* what) {
    std::cerr << "kit85 serve: the server stopped unexpectedly (" << what << ": " << std::strerror(errno) << ")\n";
    return 1;
  }

  bool Add(int fd, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
  }

  void Watch(Connection& c, std::uint32_t events) {
    if (c.events == events) return;
    epoll_event event{};
    event.events = events;
    event.data.fd = c.fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &event);
    c.events = events;
  }

  void Accept() {
    while (true) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of descriptors: make room, or stop taking connections until
          // the next sweep, rather than spin on the waiting one.
          if (!Evict()) {
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listenFd_, nullptr);
            listening_ = false;
            return;
          }
          continue;
        }
        return;  // EAGAIN, or a connection that died while queued
      }
      if (connections_.size() >= maxConnections_ && !Evict()) {
        ::close(fd);
        continue;
      }
      const int yes = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      auto connection = std::make_unique<Connection>();
      connection->fd = fd;
      connection->events = EPOLLIN;
      connection->deadline = Clock::now() + kIdleTimeout;
      if (!Add(fd, EPOLLIN)) {
        ::close(fd);
        continue;
      }
      connections_.emplace(fd, std::move(connection));
    }
  }

  // Closes the waiting connection nearest its deadline, to make room for a
  // new one; false when every connection is busy answering.
  bool Evict() {
    Connection* victim = nullptr;
    for (auto& [fd, c] : connections_) {
      if (c->phase == Connection::Phase::kWriting) continue;
      if (!victim || c->deadline < victim->deadline) victim = c.get();
    }
    if (!victim) return false;
    Close(*victim);
    return true;
  }

  void Release(Connection& c) {
    if (c.answer.fileFd >= 0) ::close(c.answer.fileFd);
    c.answer.fileFd = -1;
    ::close(c.fd);
  }

  void Close(Connection& c) {
    const int fd = c.fd;
    Release(c);
    connections_.erase(fd);  // c is gone from here on
  }

  void Sweep(Clock::time_point now) {
    if (!listening_ && Add(listenFd_, EPOLLIN)) listening_ = true;
    std::vector<Connection*> due;
    for (auto& [fd, c] : connections_) {
      if (c->deadline <= now) due.push_back(c.get());
    }
    for (Connection* c : due) {
      if (c->phase == Connection::Phase::kReading && c->answerOnDeadline) {
        Begin(*c, serve::AnswerFailure(408, std::time(nullptr)));
        Advance(*c);
      } else {
        Close(*c);
      }
    }
  }

  void Begin(Connection& c, serve::Answer answer) {
    c.answer = std::move(answer);
    c.out = c.answer.head + c.answer.body;
    c.sent = 0;
    c.phase = Connection::Phase::kWriting;
    c.deadline = Clock::now() + kStallTimeout;
    c.answerOnDeadline = false;
    if (c.answer.fileFd >= 0) {
      // The head and the file's first bytes go out in one segment.
      const int yes = 1;
      ::setsockopt(c.fd, IPPROTO_TCP, TCP_CORK, &yes, sizeof yes);
      c.corked = true;
    }
  }

  // Waiting for a request: the idle timeout without any of it, the head's
  // deadline from its first byte.
  void AwaitRequest(Connection& c) {
    c.phase = Connection::Phase::kReading;
    c.reader.Reset();
    c.answerOnDeadline = !c.in.empty();
    c.deadline = Clock::now() + (c.in.empty() ? kIdleTimeout : kHeadDeadline);
  }

  // Runs the connection as far as it goes without waiting; it may be closed
  // (and gone) afterwards.
  void Advance(Connection& c) {
    char buffer[16 * 1024];
    while (true) {
      switch (c.phase) {
        case Connection::Phase::kReading: {
          if (!c.in.empty()) {
            const auto result = c.reader.Read(c.in);
            if (result == serve::RequestReader::Result::kDone) {
              serve::Answer answer = serve::AnswerRequest(c.reader.request(), rootFd_, std::time(nullptr));
              if (answer.outOfFiles && !saidOutOfFiles_) {
                // Once: a server out of descriptors would otherwise fill the
                // log with a line a request.
                std::cerr << "kit85 serve: out of file descriptors: answering 503 (Retry-After) until some are free; "
                             "raise the limit (ulimit -n) for more connections at once\n";
                saidOutOfFiles_ = true;
              }
              c.in.erase(0, c.reader.headLength());
              Begin(c, std::move(answer));
              continue;
            }
            if (result == serve::RequestReader::Result::kFailed) {
              c.in.clear();
              Begin(c, serve::AnswerFailure(c.reader.failure(), std::time(nullptr)));
              continue;
            }
          }
          const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
          if (n > 0) {
            if (c.in.empty()) {
              c.answerOnDeadline = true;
              c.deadline = Clock::now() + kHeadDeadline;
            }
            c.in.append(buffer, static_cast<std::size_t>(n));
            continue;
          }
          if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            Watch(c, EPOLLIN);
            return;
          }
          Close(c);  // the client is gone
          return;
        }
        case Connection::Phase::kWriting: {
          if (c.sent < c.out.size()) {
            const int more = c.answer.fileFd >= 0 ? MSG_MORE : 0;
            const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | more);
            if (n < 0) {
              if (errno == EAGAIN || errno == EINTR) {
                Watch(c, EPOLLOUT);
                return;
              }
              Close(c);
              return;
            }
            c.sent += static_cast<std::size_t>(n);
            c.deadline = Clock::now() + kStallTimeout;
            continue;
          }
          if (c.answer.fileFd >= 0 && c.answer.length > 0) {
            auto offset = static_cast<off_t>(c.answer.offset);
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(c.answer.length, kSendChunk));
            const ssize_t n = ::sendfile(c.fd, c.answer.fileFd, &offset, chunk);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
              Watch(c, EPOLLOUT);
              return;
            }
            if (n <= 0) {
              // The client is gone, or the file shrank under the answer:
              // the promised length cannot be kept, so the connection ends.
              Close(c);
              return;
            }
            c.answer.offset += static_cast<std::uint64_t>(n);
            c.answer.length -= static_cast<std::uint64_t>(n);
            c.deadline = Clock::now() + kStallTimeout;
            continue;
          }
          // The answer is out.
          if (c.answer.fileFd >= 0) ::close(c.answer.fileFd);
          c.answer.fileFd = -1;
          if (c.corked) {
            const int no = 0;
            ::setsockopt(c.fd, IPPROTO_TCP, TCP_CORK, &no, sizeof no);
            c.corked = false;
          }
          c.out.clear();
          if (c.answer.close) {
            ::shutdown(c.fd, SHUT_WR);
            c.in.clear();
            c.phase = Connection::Phase::kLingering;
            c.deadline = Clock::now() + kLingerTime;
            continue;
          }
          c.discardLeft = c.answer.discard;
          if (c.discardLeft > 0) {
            c.phase = Connection::Phase::kDiscarding;
            c.deadline = Clock::now() + kHeadDeadline;
          } else {
            AwaitRequest(c);
          }
          continue;
        }
        case Connection::Phase::kDiscarding: {
          if (!c.in.empty()) {
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(c.discardLeft, c.in.size()));
            c.in.erase(0, take);
            c.discardLeft -= take;
          }
          if (c.discardLeft == 0) {
            AwaitRequest(c);
            continue;
          }
          const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
          if (n > 0) {
            c.in.append(buffer, static_cast<std::size_t>(n));
            continue;
          }
          if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            Watch(c, EPOLLIN);
            return;
          }
          Close(c);
          return;
        }
        case Connection::Phase::kLingering: {
          const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
          if (n > 0) continue;
          if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            Watch(c, EPOLLIN);
            return;
          }
          Close(c);
          return;
        }
      }
    }
  }

  const int listenFd_;
  const int signalFd_;
  const int rootFd_;
  int epoll_ = -1;
  bool listening_ = false;
  bool saidOutOfFiles_ = false;
  std::size_t maxConnections_ = 1000;
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
};

// A listening socket on the first address of `host` that takes it, or -1
// with errno set; the port the system gave goes to `port`.
int Listen(const addrinfo* addresses, int& port) {
  int error = EADDRNOTAVAIL;
  for (const addrinfo* a = addresses; a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    // SO_REUSEADDR only: SO_REUSEPORT would let a second server share a
    // port that is taken instead of failing.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // A queue for a classroom's burst of connections (the kernel caps it at
    // net.core.somaxconn).
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
      sockaddr_storage bound{};
      socklen_t length = sizeof bound;
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
        port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                 : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
      }
      return fd;
    }
    error = errno;
    ::close(fd);
  }
  errno = error;
  return -1;
}

int Serve(ServeOptions options) {
  std::string rootSource = "--root";
  if (!options.rootGiven) {
    const char* env = std::getenv("KIT85_WEB_ROOT");
    if (env && *env) {
      options.root = env;
      rootSource = "KIT85_WEB_ROOT";
    } else {
      options.root = KIT85_DEFAULT_WEB_ROOT;
      rootSource = "the built-in default";
    }
  }
  const auto root = CanonicalPath(options.root);
  struct stat info {};
  if (!root || ::stat((*root + "/index.html").c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::cerr << "kit85 serve: no page in " << options.root << " (from " << rootSource
              << "): the folder has no index.html. Build the page with `make web`, or name its folder with "
                 "--root DIR or KIT85_WEB_ROOT.\n";
    return 1;
  }

  const int rootFd = ::open(root->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) {
    std::cerr << "kit85 serve: cannot open " << *root << ": " << std::strerror(errno) << '\n';
    return 1;
  }

  const std::string where = UrlHost(options.host) + ":" + std::to_string(options.port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(options.port);
  if (const int rc = ::getaddrinfo(options.host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    std::cerr << "kit85 serve: cannot listen on " << where << ": " << ::gai_strerror(rc) << '\n';
    ::close(rootFd);
    return 1;
  }
  int port = options.port;
  const int listenFd = Listen(found, port);
  const int error = errno;
  ::freeaddrinfo(found);
  if (listenFd < 0) {
    std::cerr << "kit85 serve: cannot listen on " << where;
    if (error == EADDRINUSE) {
      std::cerr << ": the port is taken (another program is listening there; try --port N)";
    } else {
      std::cerr << ": " << std::strerror(error);
    }
    std::cerr << '\n';
    ::close(rootFd);
    return 1;
  }

  // SIGINT (Ctrl-C) and SIGTERM arrive through a descriptor that the loop
  // watches beside the sockets; a client that goes away is no signal.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  const int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd < 0) {
    std::cerr << "kit85 serve: cannot take Ctrl-C: " << std::strerror(errno) << '\n';
    ::close(listenFd);
    ::close(rootFd);
    return 1;
  }

  std::cout << "Kit85 is at http://" << UrlHost(options.host) << ':' << port << "/" << std::endl;
  std::cerr << "Serving " << *root << "; Ctrl-C stops.\n";
  if (!IsLoopback(options.host)) {
    std::cerr << "kit85 serve: note: " << options.host << " lets other machines reach the page too.\n";
  }

  int code = 0;
  {
    Server server(listenFd, signalFd, rootFd);
    code = server.Run();
  }
  ::close(signalFd);
  ::close(listenFd);
  ::close(rootFd);
  return code;
}

}  // namespace

void RegisterServe(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ServeOptions>();
  CLI::App* cmd = app.add_subcommand("serve", "Serve the page on this machine (http://127.0.0.1:8085/)");
  // Read as text: CLI11 would take 010 as octal.
  auto portText = std::make_shared<std::string>();
  CLI::Option* port =
      cmd->add_option("--port", *portText, "The port to listen on, 0 to 65535 (0: any free one; default 8085)")
          ->type_name("N")
          ->check([](const std::string& text) {
            return ParsePort(text) ? std::string() : "needs a number from 0 to 65535, not \"" + text + "\"";
          });
  cmd->add_option("--host", options->host, "The address to listen on (default 127.0.0.1: this machine only)")
      ->type_name("H")
      ->check([](const std::string& host) {
        return host.empty() ? std::string("needs a host name or address") : std::string();
      });
  CLI::Option* root =
      cmd->add_option("--root", options->root,
                      "The page's folder (default: KIT85_WEB_ROOT, else " KIT85_DEFAULT_WEB_ROOT ")")
          ->type_name("DIR")
          ->check([](const std::string& dir) { return dir.empty() ? std::string("needs a folder") : std::string(); });
  cmd->callback([options, portText, port, root, &exitCode] {
    if (port->count() > 0) options->port = *ParsePort(*portText);
    options->rootGiven = root->count() > 0;
    exitCode = Serve(*options);
  });
}

}  // namespace cli
