#pragma once
// The HTTP client every command uses to talk to the service.
//
// One client per command call (and per annotation media request); the connections of
// one client are reused from request to request. The API key travels as a bearer
// credential that is never shown in any diagnostic.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "http_client/body_budget.hpp"
#include "http_client/message.hpp"
#include "result/expected.hpp"

namespace varaza::http {

// The longest success body read (after its content coding is undone): far beyond any answer of
// the service, yet a hostile one cannot fill the memory, however well it packs. A longer body
// counts as one that could not be read in full. The body of an answer that is not a success is
// read only as far as its message needs (answer_body.hpp).
inline constexpr std::size_t kMaxAnswerBodyBytes = std::size_t{256} << 20;

class Client {
 public:
  Client();
  ~Client();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;

  // Sends `request` once (never again on a fresh connection behind the caller's back),
  // following redirects by the rule of redirects.hpp, which says what goes where and with or
  // without the key. No compressed answer is asked for, but one coded all the same is decoded:
  // no coded byte reaches the caller, and a coding that cannot be undone, or whose coded stream
  // stops before the end its format marks, is a body that could not be read; so is a body whose
  // head gives two different lengths. The failure is one before the answer's head (an address that
  // is not absolute http(s), a key that cannot be a header value, no connection, TLS, time-out, a
  // redirect that cannot be followed); nothing is sent when the request itself is refused.
  Expected<Response, SendFailure> send(const Request& request);

 private:
  Client(std::chrono::milliseconds total_timeout, std::size_t max_body_bytes, BodyBudget* budget);
  friend Client new_client_within(BodyBudget& budget, std::size_t max_body_bytes);
  friend Client new_client_with_total_timeout(std::chrono::milliseconds total_timeout);
  friend Client new_client_with_body_limit(std::size_t max_body_bytes);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A new client with the service settings. Failing to build one is an internal fault
// (it throws), not an AppError.
Client new_client();

// A new client with the service settings whose success bodies, and the decoders of every body,
// take their room from `budget`, which the call's other clients share and which must outlive
// them: a body that would pass it is one that could not be read, and what a body that could be
// read took stays taken (the caller holds it). `max_body_bytes` still bounds each body.
Client new_client_within(BodyBudget& budget, std::size_t max_body_bytes = kMaxAnswerBodyBytes);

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
