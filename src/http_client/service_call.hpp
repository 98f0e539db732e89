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

// The fallback of most calls: the case `code` carrying the detail text.
Fallback fails_with(ErrorCode code);

// A piece of a request's path: text written as it is, or an id written as exactly one
// segment (path_segment).
struct Id {
  std::string_view text;
};
using PathPiece = std::variant<std::string_view, Id>;

// How a request that may pass on a later try is sent again: after a transport failure or a
// `retryable` status, up to `attempts` tries, `announce(next_attempt)` and a wait of
// `spacing` times the attempt just made before each new one. Once they are spent, the fallback
// carries the last try's reason followed by " (after <attempts> attempts)". What the service
// has taken (answered 303) is never tried again, whatever follows.
struct RetryPolicy {
  int attempts;
  bool (*retryable)(long status);
  std::chrono::milliseconds spacing;
  std::function<void(int next_attempt)> announce;
};

// One request to the service, stated as each command states it.
struct ServiceRequest {
  std::string_view method;
  std::vector<PathPiece> path;
  std::optional<std::string> json;
  std::vector<FormPart> form;
  std::span<const KnownCode> known_codes;
  const Fallback* fallback = nullptr;  // the service's own case when none
  // The case once the service has taken the request (answered it 303) but its answer at the
  // new address cannot be read: its detail is that answer's status ("HTTP 404 Not Found") or
  // the client's text. When none, what follows a 303 is judged like any answer.
  const Fallback* answer_lost = nullptr;
  const RetryPolicy* retry = nullptr;
};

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

// The service as one command call reaches it: the page's `serverUrl` with every trailing "/"
// removed, the account's key as the bearer credential (none for a request made without the
// account), the call's failure case, and one client for all of the call's requests, made at
// the first of them.
class Service {
 public:
  Service(std::string_view server_url, std::optional<std::string> api_key, Fallback fallback);

  // Sends `request` and gives its 2xx answer: an id that cannot be a segment, and a transport
  // failure, give the fallback with the reason's text (before anything is sent for the
  // former); another status is classified with `known_codes`. A 401 from an address a
  // redirect led to, where the key was not sent, is the fallback naming that address.
  Result<Response> send(ServiceRequest request);

  // send, for a request whose answer holds nothing to read: a 2xx answer, or a 303 (the
  // service carried the request out), is its success, and nothing more is sent after a 303.
  Result<void> carry_out(ServiceRequest request);

  // send, then the whole 2xx answer read as T.
  template <class T>
  Result<T> fetch(ServiceRequest request) {
    const Fallback& fallback = fallback_of(request);
    return send(std::move(request)).and_then([&](Response response) {
      return read_answer<T>(response, fallback);
    });
  }

 private:
  const Fallback& fallback_of(const ServiceRequest& request) const {
    return request.fallback ? *request.fallback : fallback_;
  }
  Result<Response> exchange(ServiceRequest request, bool reads_answer);

  std::string base_;
  std::optional<std::string> api_key_;
  Fallback fallback_;
  std::optional<Client> client_;
};

// Sends `request`: a transport failure gives the fallback with the client's text; a
// status outside 200..299 is classified with `known_codes` (a 401 from where the key was not
// sent being the fallback); a 2xx answer, or the 303 that ends a request whose answer is
// not read, is returned.
Result<Response> send_checked(Client& client, const Request& request,
                              std::span<const KnownCode> known_codes, const Fallback& fallback);

}  // namespace varaza::http
