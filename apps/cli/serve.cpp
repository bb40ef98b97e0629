// `kit85 serve`: the page's folder over HTTP, for a browser on this machine.
//
// Only the regular files inside the root folder are served. Every request
// target is treated as hostile: it is split into segments before any
// percent-decoding, so an encoded slash or backslash can never make a new
// segment; dot segments, hidden names, control bytes and malformed escapes
// are refused; and the file found is resolved through its symlinks and must
// still lie inside the root. Whatever is refused gets a plain 404.
#include <httplib.h>
#include <netdb.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"

#ifndef KIT85_DEFAULT_WEB_ROOT
#define KIT85_DEFAULT_WEB_ROOT "build-web/web"
#endif

namespace cli {
namespace {

// Only the page's own origin, and wasm compilation for the kit itself.
const char* const kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' data:; connect-src 'self'; media-src 'self'; object-src 'none'; "
    "base-uri 'none'; frame-ancestors 'none'; form-action 'none'";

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

std::string ToLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string ContentTypeFor(const std::string& path) {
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
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    const std::string extension = ToLower(path.substr(dot));
    for (const Type& t : kTypes) {
      if (extension == t.extension) return t.type;
    }
  }
  return "application/octet-stream";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One segment of a request path, percent-decoded; nullopt when the segment
// could name anything but a plain file or folder below the current one.
std::optional<std::string> DecodeSegment(const std::string& raw) {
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
  // Empty segments ("//"), ".", ".." and hidden names are never page files.
  if (out.empty() || out[0] == '.') return std::nullopt;
  return out;
}

std::optional<std::string> CanonicalPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

// The file that a request target names inside `root` (a canonical path), or
// nullopt for anything that is not a regular file of the page.
std::optional<std::string> ResolveTarget(const std::string& root, const std::string& target) {
  std::string path = target.substr(0, target.find('?'));
  if (path.empty() || path[0] != '/') return std::nullopt;
  if (path == "/") path = "/index.html";
  if (path.back() == '/') return std::nullopt;  // no folder listings

  std::string file = root;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const auto segment = DecodeSegment(path.substr(start, end - start));
    if (!segment) return std::nullopt;
    file += '/';
    file += *segment;
    start = end + 1;
  }

  // Symlinks may point anywhere: what counts is where the file really is.
  const auto real = CanonicalPath(file);
  if (!real || real->compare(0, root.size() + 1, root + "/") != 0) return std::nullopt;
  struct stat info {};
  if (::stat(real->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return real;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

std::string UrlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

void HandleRequest(const std::string& root, const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" && req.method != "HEAD") {
    res.status = 405;
    res.set_header("Allow", "GET, HEAD");
    res.set_content("Only GET and HEAD are served here.\n", "text/plain; charset=utf-8");
    return;
  }
  const auto file = ResolveTarget(root, req.target);
  const auto content = file ? ReadFile(*file) : std::nullopt;
  if (!content) {
    res.status = 404;
    res.set_content("Not found.\n", "text/plain; charset=utf-8");
    return;
  }
  res.status = 200;
  // The browser revalidates every file, so that a new build (and a new
  // service worker) reaches it at once.
  res.set_header("Cache-Control", "no-cache");
  res.set_content(*content, ContentTypeFor(*file).c_str());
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

  const std::string where = UrlHost(options.host) + ":" + std::to_string(options.port);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(options.host.c_str(), nullptr, &hints, &found); rc != 0) {
    std::cerr << "kit85 serve: cannot listen on " << where << ": " << ::gai_strerror(rc) << '\n';
    return 1;
  }
  ::freeaddrinfo(found);

  // SIGINT and SIGTERM are taken by sigwait below, so that the server stops
  // from an ordinary thread; every thread started from here inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  server.set_default_headers({
      {"Content-Security-Policy", kContentSecurityPolicy},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
  });
  server.set_payload_max_length(64 * 1024);
  // The library's default also sets SO_REUSEPORT, which would let a second
  // server share a port that is taken instead of failing.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  const std::string rootPath = *root;
  server.set_pre_routing_handler([rootPath](const httplib::Request& req, httplib::Response& res) {
    HandleRequest(rootPath, req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // Errors that the library answers itself (a malformed request) get a
  // plain text body too.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content("Bad request.\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }));

  errno = 0;
  int port = options.port;
  bool bound = false;
  if (options.port == 0) {
    port = server.bind_to_any_port(options.host);
    bound = port > 0;
  } else {
    bound = server.bind_to_port(options.host, options.port);
  }
  if (!bound) {
    const int error = errno;
    std::cerr << "kit85 serve: cannot listen on " << where;
    if (error == EADDRINUSE) {
      std::cerr << ": the port is taken (another program is listening there; try --port N)";
    } else if (error != 0) {
      std::cerr << ": " << std::strerror(error);
    }
    std::cerr << '\n';
    return 1;
  }

  std::cout << "Kit85 is at http://" << UrlHost(options.host) << ':' << port << "/" << std::endl;
  std::cerr << "Serving " << rootPath << "; Ctrl-C stops.\n";
  if (!IsLoopback(options.host)) {
    std::cerr << "kit85 serve: note: " << options.host << " lets other machines reach the page too.\n";
  }

  std::atomic<bool> stopping{false};
  std::atomic<bool> listenEnded{false};
  std::thread listener([&server, &stopping, &listenEnded] {
    server.listen_after_bind();
    listenEnded = true;
    if (!stopping) ::kill(::getpid(), SIGTERM);  // wakes the sigwait below
  });
  int signal = 0;
  sigwait(&stopSignals, &signal);
  stopping = true;
  const bool failed = listenEnded.load();
  server.stop();
  listener.join();
  if (failed) {
    std::cerr << "kit85 serve: the server stopped unexpectedly\n";
    return 1;
  }
  return 0;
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
