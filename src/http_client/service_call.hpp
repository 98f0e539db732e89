#pragma once
// The one way a command turns a request to the service into its result or an AppError.
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error/app_error.hpp"
#include "http_client/classify.hpp"
#include "http_client/http_client.hpp"
#include "json/record.hpp"

namespace varaza::http {

// Builds the call's fallback case from a detail text.
using Fallback = std::function<AppError(std::string detail)>;

// A piece of a request's path: text written as it is, or an id written as exactly one
// segment (path_segment).
struct Id {
  std::string_view text;
};
using PathPiece = std::variant<std::string_view, Id>;

// How a request that may pass on a later try is sent again: after a transport failure or a
// `retryable` status, up to `attempts` tries, `announce(next_attempt)` and a wait of
// `spacing` times the attempt just made before each new one.
struct RetryPolicy {
  int attempts;
  bool (*retryable)(long status);
  std::chrono::milliseconds spacing;
  std::function<void(int next_attempt)> announce;
};

// One request to the service, stated as each command states it.
struct ServiceCall {
  std::string_view method;
  std::string_view server_url;  // its trailing "/" removed
  std::vector<PathPiece> path;
  std::optional<std::string> api_key;  // the bearer credential; none for none
  std::optional<std::string> json;
  std::vector<FormPart> form;
  std::span<const KnownCode> known_codes;
  Fallback fallback;
  Client* client = nullptr;  // a new client for this call when none
  const RetryPolicy* retry = nullptr;
};

// Sends `call` under the service's conventions and gives its 2xx answer: an id that cannot
// be a segment, and a transport failure, give the fallback with the reason's text (before
// anything is sent for the former); another status is classified with `known_codes`.
Result<Response> call_service(ServiceCall call);

// Sends `request`: a transport failure gives the fallback with the client's text; a
// status outside 200..299 is classified with `known_codes`; a 2xx answer is returned.
Result<Response> send_checked(Client& client, const Request& request,
                              std::span<const KnownCode> known_codes, const Fallback& fallback);

// Reads a 2xx answer's whole body strictly as T, as UTF-8 JSON whatever charset the answer
// names (a byte-order mark or an invalid sequence makes it unreadable); a body that was cut
// short or is not the record gives the fallback with the reader's text.
template <class T>
Result<T> read_answer(const Response& response, const Fallback& fallback) {
  if (response.body_error) return unexpected(fallback(*response.body_error));
  auto parsed = json::read_text<T>(response.body);
  if (!parsed) return unexpected(fallback("error decoding response body: " + parsed.error()));
  return std::move(*parsed);
}

// call_service, then the whole 2xx answer read as T.
template <class T>
Result<T> fetch_record(ServiceCall call) {
  Fallback fallback = call.fallback;
  return call_service(std::move(call)).and_then([&](Response response) {
    return read_answer<T>(response, fallback);
  });
}

}  // namespace varaza::http
