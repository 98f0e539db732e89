#pragma once
// What a request and its answer are made of: plain values shared by the client and its
// rooms (redirects, multipart bodies), which include nothing of the client's own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varaza::http {

struct Header {
  std::string name;
  std::string value;
};

// Whether two header field names are the same name: letter case does not count.
bool same_field_name(std::string_view a, std::string_view b);

// The value of the first of `headers` named `name` (case-insensitive), or "".
std::string first_field(const std::vector<Header>& headers, std::string_view name);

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
  // Whether a move to another address than the first one's scheme, host and port is followed
  // there, without the key: what the service may keep behind a content network (annotation
  // media). A request that carries the key and may not ends at such a move, unsent there.
  bool may_follow_elsewhere = false;
};

// A status of 200 to 299: the request succeeded.
inline bool is_success(long status) { return status >= 200 && status <= 299; }

struct Response {
  long status = 0;
  std::vector<Header> headers;  // of the answer's head only
  std::string body;             // decoded from its content coding
  // Set when the head arrived but the body could not be read (or decoded) in full; the body is
  // then empty.
  std::optional<std::string> body_error;
  // An HTTP/1 body with neither a length nor chunked framing: it ends where the connection
  // closes, so a cut cannot be told from its end.
  bool unframed_body = false;
  // The service answered 303 to the request (other than a GET): it has carried it out, and
  // this is the answer read at the new address, or that 303 for a caller that reads none.
  bool request_taken = false;
  // Set once a redirect has led the send away from the first address's scheme, host and port
  // (a request without a key, or one that may follow elsewhere): the address this answer came
  // from, to which no key was sent.
  std::optional<std::string> keyless_address;

  // The first header of that name (case-insensitive), or "".
  std::string header(std::string_view name) const;
};

// Why a request has no answer: the client's readable text, and whether the service had
// taken the request (answered it 303) before that, so that it must not be sent again.
struct SendFailure {
  std::string text;
  bool request_taken = false;
  // The service moved the request where the client does not follow it (the key goes nowhere
  // else): sent again, it would only be moved again.
  bool move_refused = false;
};

}  // namespace varaza::http
