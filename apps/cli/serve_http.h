#pragma once
// HTTP/1.1 for `kit85 serve`: a request head read incrementally under hard
// limits, and the answer for it from the page's folder (conditional
// requests, single byte ranges, precompressed gzip copies).
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli::serve {

// A request line longer than this is answered 414.
constexpr std::size_t kMaxRequestLine = 8 * 1024;
// More header fields, or more bytes of them, are answered 431.
constexpr std::size_t kMaxHeaderFields = 100;
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// A GET or HEAD may carry a body this long, which is read and dropped.
constexpr std::uint64_t kMaxBody = 64 * 1024;

struct Request {
  std::string method;
  std::string target;
  int minorVersion = 1;  // HTTP/1.x
  std::vector<std::pair<std::string, std::string>> fields;  // names in lower case
  // The first field of that (lower-case) name, or nullptr.
  const std::string* Field(std::string_view name) const;
};

// Reads one request head from the bytes received so far; each call looks
// only at what is new since the last one, so a client sending a byte at a
// time costs no more than one sending the whole head at once.
class RequestReader {
 public:
  enum class Result { kMore, kDone, kFailed };
  // `buffer` holds the connection's bytes from the start of this request.
  Result Read(std::string_view buffer);
  // After kDone: the bytes of the head, and the request.
  std::size_t headLength() const { return scanned_; }
  const Request& request() const { return request_; }
  // After kFailed: the status to answer with.
  int failure() const { return failure_; }
  void Reset() { *this = RequestReader(); }

 private:
  Result Line(std::string_view line);
  Result Fail(int status) {
    failure_ = status;
    return Result::kFailed;
  }

  Request request_;
  std::size_t scanned_ = 0;
  std::size_t lineStart_ = 0;
  std::size_t headStart_ = 0;  // where the header fields begin
  bool haveRequestLine_ = false;
  int failure_ = 0;
};

// A byte range of a file of `size` bytes from a Range field's value:
// nullopt when the field is to be ignored (not one well-formed byte range);
// a range with `satisfiable` false when it asks only for bytes past the end.
struct ByteRange {
  bool satisfiable = true;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};
std::optional<ByteRange> ParseRange(std::string_view value, std::uint64_t size);

// Whether an Accept-Encoding value accepts gzip (q-values honoured).
bool AcceptsGzip(std::string_view value);

// IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT") and back.
std::string HttpDate(std::time_t when);
std::optional<std::time_t> ParseHttpDate(std::string_view text);

// What to send: the head, then `length` bytes of `fileFd` from `offset`
// (the file is the caller's to close; -1 when there is no file body).
struct Answer {
  int status = 0;
  std::string head;
  std::string body;  // a short text body that goes after the head
  int fileFd = -1;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  bool close = false;  // the connection ends after this answer
  std::uint64_t discard = 0;  // bytes of request body to drop after the head
  bool outOfFiles = false;    // a 503: no descriptor was free to open the file
};

// The answer to `request` from the folder `rootFd`. `now` stamps the Date.
Answer AnswerRequest(const Request& request, int rootFd, std::time_t now);
// The answer to a request that failed to read (status from RequestReader,
// or 408 when its head did not arrive in time); the connection ends after it.
Answer AnswerFailure(int status, std::time_t now);

}  // namespace cli::serve
