#pragma once
// The HTTP client every command uses to talk to the service.
//
// One client per command call (and per annotation media request); the connections of
// one client are reused from request to request. The API key travels as a bearer
// credential that is never shown in any diagnostic.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/expected.hpp"

namespace varaza::http {

struct Header {
  std::string name;
  std::string value;
};

// One part of a multipart/form-data body: exactly a Content-Disposition with `name`
// and `filename` (quotes and line breaks in them percent-encoded), and no part
// Content-Type. Every request gets a fresh random boundary.
struct FormPart {
  std::string name;
  std::string file_name;
  std::string bytes;
};

struct Request {
  std::string method;                 // "GET", "POST", "PUT", "DELETE"
  std::string url;                    // absolute http(s) address
  std::optional<std::string> bearer;  // sent as "Authorization: Bearer <bearer>"
  std::optional<std::string> json;    // body sent as application/json
  std::vector<FormPart> form;         // non-empty: a multipart/form-data body
  // Whether the caller reads what the answer holds. A 303 says the service carried the
  // request out and left its answer elsewhere: that answer is read with a GET of the new
  // address, or, for a caller that reads none, the 303 itself ends the request.
  bool reads_answer = true;
};

// The longest answer body read: far beyond any answer of the service, yet a hostile one
// cannot fill the memory. A longer body counts as one that could not be read in full.
inline constexpr std::size_t kMaxAnswerBodyBytes = std::size_t{256} << 20;

struct Response {
  long status = 0;
  std::vector<Header> headers;
  std::string body;
  // Set when the head arrived but the body could not be read in full.
  std::optional<std::string> body_error;
  // The service answered 303 to the request (other than a GET): it has carried it out, and
  // this is the answer read at the new address, or that 303 for a caller that reads none.
  bool request_taken = false;
  // Set when a redirect led to another scheme, host or port, where the key was not sent:
  // that address, whose answer this is.
  std::optional<std::string> keyless_address;

  // The first header of that name (case-insensitive), or "".
  std::string header(std::string_view name) const;
};

// Why a request has no answer: the client's readable text, and whether the service had
// taken the request (answered it 303) before that, so that it must not be sent again.
struct SendFailure {
  std::string text;
  bool request_taken = false;
};

class Client {
 public:
  Client();
  ~Client();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;

  // Sends `request` once (never again on a fresh connection behind the caller's back),
  // following at most 10 redirects in a row by the rule of redirects.hpp (a 303 is never
  // followed by the request itself; the key goes to no other origin). The failure is one
  // before the answer's head (an address that is not absolute http(s), a key that cannot
  // be a header value, no connection, TLS, time-out, a redirect that cannot be followed);
  // nothing is sent when the request itself is refused.
  Expected<Response, SendFailure> send(const Request& request);

 private:
  Client(std::chrono::milliseconds total_timeout, std::size_t max_body_bytes);
  friend Client new_client_with_total_timeout(std::chrono::milliseconds total_timeout);
  friend Client new_client_with_body_limit(std::size_t max_body_bytes);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A new client with the service settings. Failing to build one is an internal fault
// (it throws), not an AppError.
Client new_client();

// The service address with every trailing "/" removed.
std::string base_address(std::string_view server_url);

// `id` as exactly one path segment: bytes other than ASCII letters, digits and "-._~"
// percent-encoded with upper-case hex. An id that cannot be a segment on its own
// ("", ".", "..") is refused with a text saying why.
Expected<std::string, std::string> path_segment(std::string_view id);

// The body as text: the charset of the Content-Type (UTF-8 when none or unknown), a
// leading UTF-8/UTF-16 byte-order mark deciding instead and removed; malformed sequences
// become U+FFFD.
std::string decode_text(std::string_view bytes, std::string_view content_type);

}  // namespace varaza::http
