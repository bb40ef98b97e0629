#include "serve_http.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "serve_files.h"

namespace cli::serve {
namespace {

// Only the page's own origin, and wasm compilation for the kit itself.
const char* const kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' data:; connect-src 'self'; media-src 'self'; object-src 'none'; "
    "base-uri 'none'; frame-ancestors 'none'; form-action 'none'";

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The comma-separated elements of a field value, trimmed, empty ones skipped.
std::vector<std::string_view> Elements(std::string_view value) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(',', start);
    if (end == std::string_view::npos) end = value.size();
    const auto element = Trim(value.substr(start, end - start));
    if (!element.empty()) out.push_back(element);
    start = end + 1;
  }
  return out;
}

// Decimal digits only; saturates instead of overflowing.
std::optional<std::uint64_t> ParseDigits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return value;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

const char* TextFor(int status) {
  switch (status) {
    case 404: return "Not found.\n";
    case 405: return "Only GET and HEAD are served here.\n";
    case 408: return "The request took too long to arrive.\n";
    case 413: return "The request's body is too large.\n";
    case 414: return "The request's target is too long.\n";
    case 416: return "That range is not in the file.\n";
    case 431: return "The request's header fields are too many or too large.\n";
    case 503: return "The server has no file descriptor free for the moment; try again shortly.\n";
    case 505: return "Only HTTP/1.0 and HTTP/1.1 are served here.\n";
    default: return "Bad request.\n";
  }
}

void StatusLine(std::string& head, int status, std::time_t now) {
  head += "HTTP/1.1 ";
  head += std::to_string(status);
  head += ' ';
  head += Reason(status);
  head += "\r\nDate: ";
  head += HttpDate(now);
  head += "\r\nContent-Security-Policy: ";
  head += kContentSecurityPolicy;
  head +=
      "\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
      "Cross-Origin-Resource-Policy: same-origin\r\n";
}

void Field(std::string& head, std::string_view name, std::string_view value) {
  head += name;
  head += ": ";
  head += value;
  head += "\r\n";
}

void EndHead(Answer& answer, bool http10) {
  if (answer.close) {
    Field(answer.head, "Connection", "close");
  } else if (http10) {
    Field(answer.head, "Connection", "keep-alive");
  }
  answer.head += "\r\n";
}

Answer TextAnswer(int status, bool headOnly, bool close, bool http10, std::time_t now) {
  Answer answer;
  answer.status = status;
  answer.close = close;
  StatusLine(answer.head, status, now);
  const std::string text = TextFor(status);
  Field(answer.head, "Content-Type", "text/plain; charset=utf-8");
  Field(answer.head, "Content-Length", std::to_string(text.size()));
  if (status == 405) Field(answer.head, "Allow", "GET, HEAD");
  if (status == 503) Field(answer.head, "Retry-After", "1");
  EndHead(answer, http10);
  if (!headOnly) answer.body = text;
  return answer;
}

// Whether the client wants the connection to end after this answer.
bool WantsClose(const Request& request) {
  bool close = request.minorVersion == 0;
  for (const auto& [name, value] : request.fields) {
    if (name != "connection") continue;
    for (const auto element : Elements(value)) {
      if (EqualsNoCase(element, "close")) return true;
      if (EqualsNoCase(element, "keep-alive")) close = false;
    }
  }
  return close;
}

std::uint64_t Nanoseconds(const timespec& t) {
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

// A strong validator derived from the content (FNV-1a over the bytes, and
// the length): a rebuild that writes a file again with the same bytes keeps
// its tag, so browsers keep their copy; the compressed copy has a tag of
// its own. The hash of each file is kept by its identity and times, so a
// file is read for it once, not on every request; a write changes its
// change time, which no one can set back.
struct TagKey {
  dev_t dev;
  ino_t ino;
  off_t size;
  std::uint64_t modified, changed;
  bool operator==(const TagKey& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && modified == o.modified && changed == o.changed;
  }
};
struct TagKeyHash {
  std::size_t operator()(const TagKey& k) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(k.ino) * 1000003u ^ k.modified ^ (k.changed << 1));
  }
};

std::optional<std::uint64_t> ContentHash(int fd, const struct stat& info) {
  static std::mutex lock;
  static std::unordered_map<TagKey, std::uint64_t, TagKeyHash> known;
  const TagKey key{info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto it = known.find(key);
    if (it != known.end()) return it->second;
  }
  std::uint64_t h = 1469598103934665603ull;
  char buffer[16384];
  off_t at = 0;
  while (at < info.st_size) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    for (ssize_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    at += n;
  }
  const std::lock_guard<std::mutex> hold(lock);
  // The page is a few dozen files; a folder swapped many times over does
  // not grow the table without bound.
  if (known.size() >= 4096) known.clear();
  known.emplace(key, h);
  return h;
}

std::string EntityTag(int fd, const struct stat& info, bool gzip) {
  char text[64];
  if (const auto h = ContentHash(fd, info)) {
    std::snprintf(text, sizeof text, "\"%016llx-%llx%s\"", static_cast<unsigned long long>(*h),
                  static_cast<unsigned long long>(info.st_size), gzip ? "-gz" : "");
  } else {
    // Unreadable now: a tag that matches nothing kept, from the times.
    std::snprintf(text, sizeof text, "\"t%llx-%llx%s\"", static_cast<unsigned long long>(info.st_size),
                  static_cast<unsigned long long>(Nanoseconds(info.st_mtim)), gzip ? "-gz" : "");
  }
  return text;
}

std::string_view WithoutWeak(std::string_view tag) {
  if (tag.size() > 2 && tag[0] == 'W' && tag[1] == '/') tag.remove_prefix(2);
  return tag;
}

// If-None-Match compares weakly: W/"x" matches "x".
bool NoneMatchHits(std::string_view value, const std::string& tag) {
  for (const auto element : Elements(value)) {
    if (element == "*" || WithoutWeak(element) == tag) return true;
  }
  return false;
}

// The path of an absolute-form target ("http://host:8085/app.js?x" gives
// "/app.js?x"), which a server must accept (RFC 9112, 3.2.2); any other
// target as it is.
std::string_view OriginForm(std::string_view target) {
  const auto colon = target.find("://");
  if (colon == std::string_view::npos || target[0] == '/') return target;
  const auto scheme = target.substr(0, colon);
  if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https")) return target;
  const auto rest = target.substr(colon + 3);
  const auto path = rest.find_first_of("/?");
  if (path == std::string_view::npos) return "/";
  if (rest[path] == '?') return "/";  // no file is named by a query alone
  return rest.substr(path);
}

}  // namespace

const std::string* Request::Field(std::string_view name) const {
  for (const auto& field : fields) {
    if (field.first == name) return &field.second;
  }
  return nullptr;
}

RequestReader::Result RequestReader::Read(std::string_view buffer) {
  while (true) {
    const std::size_t end = buffer.find('\n', scanned_);
    if (end == std::string_view::npos) {
      scanned_ = buffer.size();
      if (!haveRequestLine_ && scanned_ - lineStart_ > kMaxRequestLine + 1) return Fail(414);
      if (haveRequestLine_ && scanned_ - headStart_ > kMaxHeaderBytes) return Fail(431);
      return Result::kMore;
    }
    std::string_view line = buffer.substr(lineStart_, end - lineStart_);
    scanned_ = end + 1;
    lineStart_ = scanned_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!haveRequestLine_ && line.size() > kMaxRequestLine) return Fail(414);
    if (haveRequestLine_ && scanned_ - headStart_ > kMaxHeaderBytes) return Fail(431);
    const Result result = Line(line);
    if (result != Result::kMore) return result;
  }
}

RequestReader::Result RequestReader::Line(std::string_view line) {
  if (!haveRequestLine_) {
    // A blank line or two before a request is tolerated, as the protocol asks.
    if (line.empty()) return scanned_ > 4 ? Fail(400) : Result::kMore;
    const auto firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos) return Fail(400);
    const auto secondSpace = line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos) return Fail(400);
    const auto method = line.substr(0, firstSpace);
    const auto target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const auto version = line.substr(secondSpace + 1);
    if (!IsToken(method) || target.empty()) return Fail(400);
    for (char c : target) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte <= 0x20 || byte == 0x7f) return Fail(400);
    }
    if (version == "HTTP/1.1") {
      request_.minorVersion = 1;
    } else if (version == "HTTP/1.0") {
      request_.minorVersion = 0;
    } else if (version.size() == 8 && version.substr(0, 5) == "HTTP/" && version[6] == '.' &&
               version[5] >= '0' && version[5] <= '9' && version[7] >= '0' && version[7] <= '9') {
      return Fail(505);
    } else {
      return Fail(400);
    }
    request_.method = method;
    request_.target = target;
    haveRequestLine_ = true;
    headStart_ = scanned_;
    return Result::kMore;
  }
  if (line.empty()) return Result::kDone;
  if (request_.fields.size() >= kMaxHeaderFields) return Fail(431);
  // No space before the colon and no folded lines: both are refused outright,
  // since they are how requests are smuggled past other readers.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return Fail(400);
  const auto value = Trim(line.substr(colon + 1));
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) return Fail(400);
  }
  request_.fields.emplace_back(LowerCase(line.substr(0, colon)), std::string(value));
  return Result::kMore;
}

std::optional<ByteRange> ParseRange(std::string_view value, std::uint64_t size) {
  value = Trim(value);
  const auto eq = value.find('=');
  if (eq == std::string_view::npos || !EqualsNoCase(Trim(value.substr(0, eq)), "bytes")) return std::nullopt;
  const auto spec = Trim(value.substr(eq + 1));
  // Several ranges at once are answered with the whole file.
  if (spec.find(',') != std::string_view::npos) return std::nullopt;
  const auto dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto firstText = Trim(spec.substr(0, dash));
  const auto lastText = Trim(spec.substr(dash + 1));
  ByteRange range;
  if (firstText.empty()) {
    // The last N bytes.
    const auto count = ParseDigits(lastText);
    if (!count) return std::nullopt;
    if (*count == 0 || size == 0) {
      range.satisfiable = false;
      return range;
    }
    range.length = *count < size ? *count : size;
    range.first = size - range.length;
    return range;
  }
  const auto first = ParseDigits(firstText);
  if (!first) return std::nullopt;
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!lastText.empty()) {
    const auto given = ParseDigits(lastText);
    if (!given || *given < *first) return std::nullopt;
    if (*given < last) last = *given;
  }
  if (*first >= size) {
    range.satisfiable = false;
    return range;
  }
  range.first = *first;
  range.length = last - *first + 1;
  return range;
}

bool AcceptsGzip(std::string_view value) {
  std::optional<bool> gzip;
  std::optional<bool> any;
  for (const auto element : Elements(value)) {
    const auto semi = element.find(';');
    const auto coding = Trim(element.substr(0, semi));
    bool wanted = true;
    if (semi != std::string_view::npos) {
      // "q=0", "q=0.0" ... refuse; any other weight accepts.
      auto params = element.substr(semi + 1);
      const auto q = params.find("q=");
      if (q != std::string_view::npos) {
        const auto weight = Trim(params.substr(q + 2));
        wanted = false;
        for (char c : weight) {
          if (c == ';' || c == ' ') break;
          if (c != '0' && c != '.') wanted = true;
        }
      }
    }
    if (EqualsNoCase(coding, "gzip") || EqualsNoCase(coding, "x-gzip")) {
      gzip = wanted;
    } else if (coding == "*") {
      any = wanted;
    }
  }
  if (gzip) return *gzip;
  return any.value_or(false);
}

std::string HttpDate(std::time_t when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t{};
  ::gmtime_r(&when, &t);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.tm_wday], t.tm_mday,
                kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  text = Trim(text);
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  if (text.size() != 29 || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' ' ||
      text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t count) -> int {
    const auto v = ParseDigits(text.substr(at, count));
    return v ? static_cast<int>(*v) : -1;
  };
  std::tm t{};
  t.tm_mday = number(5, 2);
  t.tm_year = number(12, 4) - 1900;
  t.tm_hour = number(17, 2);
  t.tm_min = number(20, 2);
  t.tm_sec = number(23, 2);
  t.tm_mon = -1;
  for (int m = 0; m < 12; ++m) {
    if (text.substr(8, 3) == kMonths[m]) t.tm_mon = m;
  }
  if (t.tm_mday < 1 || t.tm_mday > 31 || t.tm_year < 70 || t.tm_hour < 0 || t.tm_hour > 23 || t.tm_min < 0 ||
      t.tm_min > 59 || t.tm_sec < 0 || t.tm_sec > 60 || t.tm_mon < 0) {
    return std::nullopt;
  }
  return ::timegm(&t);
}

Answer AnswerFailure(int status, std::time_t now) { return TextAnswer(status, false, true, false, now); }

Answer AnswerRequest(const Request& request, int rootFd, std::time_t now) {
  const bool http10 = request.minorVersion == 0;
  bool close = WantsClose(request);
  const bool headOnly = request.method == "HEAD";

  // A body is read and dropped; one of unknown length (chunked) is not read,
  // so the connection ends after the answer. Lengths that differ, in any
  // order, are refused: taking either would let a request hide in a body.
  std::optional<std::uint64_t> length;
  if (request.Field("transfer-encoding")) close = true;
  int hosts = 0;
  for (const auto& [name, value] : request.fields) {
    if (name == "host") ++hosts;
    if (name != "content-length") continue;
    const auto given = ParseDigits(Trim(value));
    if (!given || (length && *given != *length)) return TextAnswer(400, headOnly, true, http10, now);
    length = given;
  }
  const std::uint64_t bodyLength = length.value_or(0);
  // HTTP/1.1 requires exactly one Host field (RFC 9112, 3.2).
  if (!http10 && hosts != 1) return TextAnswer(400, headOnly, true, http10, now);
  if (bodyLength > kMaxBody) return TextAnswer(413, headOnly, true, http10, now);
  const auto withBody = [&](Answer answer) {
    answer.discard = close ? 0 : bodyLength;
    return answer;
  };

  if (request.method != "GET" && !headOnly) return withBody(TextAnswer(405, false, close, http10, now));

  const auto names = TargetNames(OriginForm(request.target));
  // The .gz beside a file is that file's compressed copy, never a file of
  // its own.
  const auto isCopy = [](const std::string& name) {
    return name.size() > 3 && EqualsNoCase(std::string_view(name).substr(name.size() - 3), ".gz");
  };
  struct stat plainInfo {};
  const int plainFd = names && !isCopy(names->back()) ? OpenBeneath(rootFd, *names, plainInfo) : -1;
  if (plainFd < 0) {
    // Out of descriptors is no missing file: ask the client to come back.
    if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) {
      Answer busy = TextAnswer(503, headOnly, true, http10, now);
      busy.outOfFiles = true;
      return busy;
    }
    return withBody(TextAnswer(404, headOnly, close, http10, now));
  }

  // The compressed copy counts only while it is as new as the file: a file
  // edited after the build is sent as it is now.
  auto gzipNames = *names;
  gzipNames.back() += ".gz";
  struct stat gzipInfo {};
  int gzipFd = OpenBeneath(rootFd, gzipNames, gzipInfo);
  if (gzipFd >= 0 && Nanoseconds(gzipInfo.st_mtim) < Nanoseconds(plainInfo.st_mtim)) {
    ::close(gzipFd);
    gzipFd = -1;
  }
  const bool varies = gzipFd >= 0;
  const std::string* rangeField = headOnly ? nullptr : request.Field("range");
  const std::string* acceptEncoding = request.Field("accept-encoding");
  // A range is a range of the file itself, so a Range request gets it plain.
  const bool gzip = varies && !rangeField && acceptEncoding && AcceptsGzip(*acceptEncoding);
  int fd = plainFd;
  struct stat info = plainInfo;
  if (gzip) {
    ::close(plainFd);
    fd = gzipFd;
    info = gzipInfo;
  } else if (gzipFd >= 0) {
    ::close(gzipFd);
  }

  Answer answer;
  answer.close = close;
  answer.discard = close ? 0 : bodyLength;
  const std::string tag = EntityTag(fd, info, gzip);
  const std::string modified = HttpDate(plainInfo.st_mtim.tv_sec);
  const auto validators = [&](std::string& head) {
    Field(head, "ETag", tag);
    Field(head, "Last-Modified", modified);
    // Every visit asks again, and an unchanged file costs a 304: the page's
    // file names carry no build hash, and a new build (and with it a new
    // service worker) must reach the browser at once.
    Field(head, "Cache-Control", "no-cache");
    if (varies) Field(head, "Vary", "Accept-Encoding");
  };

  // If-None-Match decides when it is there; If-Modified-Since only without it.
  bool notModified = false;
  if (const std::string* noneMatch = request.Field("if-none-match")) {
    notModified = NoneMatchHits(*noneMatch, tag);
  } else if (const std::string* since = request.Field("if-modified-since")) {
    const auto date = ParseHttpDate(*since);
    notModified = date && plainInfo.st_mtim.tv_sec <= *date;
  }
  if (notModified) {
    ::close(fd);
    answer.status = 304;
    StatusLine(answer.head, 304, now);
    validators(answer.head);
    EndHead(answer, http10);
    return answer;
  }

  const auto size = static_cast<std::uint64_t>(info.st_size);
  std::optional<ByteRange> range;
  if (rangeField) {
    // If-Range: the range only if the copy the client holds is this one.
    bool current = true;
    if (const std::string* ifRange = request.Field("if-range")) {
      const auto value = Trim(*ifRange);
      if (!value.empty() && (value[0] == '"' || value[0] == 'W')) {
        current = value == tag;
      } else {
        const auto date = ParseHttpDate(value);
        current = date && *date == plainInfo.st_mtim.tv_sec;
      }
    }
    if (current) range = ParseRange(*rangeField, size);
  }
  if (range && !range->satisfiable) {
    ::close(fd);
    const std::string text = TextFor(416);
    answer.status = 416;
    StatusLine(answer.head, 416, now);
    Field(answer.head, "Content-Type", "text/plain; charset=utf-8");
    Field(answer.head, "Content-Length", std::to_string(text.size()));
    Field(answer.head, "Content-Range", "bytes */" + std::to_string(size));
    validators(answer.head);
    EndHead(answer, http10);
    answer.body = text;
    return answer;
  }

  answer.status = range ? 206 : 200;
  StatusLine(answer.head, answer.status, now);
  Field(answer.head, "Content-Type", ContentTypeFor(names->back()));
  answer.offset = range ? range->first : 0;
  answer.length = range ? range->length : size;
  Field(answer.head, "Content-Length", std::to_string(answer.length));
  if (range) {
    Field(answer.head, "Content-Range",
          "bytes " + std::to_string(range->first) + "-" + std::to_string(range->first + range->length - 1) + "/" +
              std::to_string(size));
  }
  if (gzip) {
    Field(answer.head, "Content-Encoding", "gzip");
  } else {
    Field(answer.head, "Accept-Ranges", "bytes");
  }
  validators(answer.head);
  EndHead(answer, http10);
  if (headOnly || answer.length == 0) {
    ::close(fd);
    answer.length = 0;
  } else {
    answer.fileFd = fd;
  }
  return answer;
}

}  // namespace cli::serve
