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

// The answer_lost of most calls: the case `code` whose detail is `change` ("gallery may have
// been created", say), then ", but its response could not be read: " and the reason.
Fallback fails_once_taken(ErrorCode code, std::string change);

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
  // The case once the service may have carried the request out but its answer cannot be
  // read: whatever follows a 303 to it (the answer at the new address failing, refusing or
  // not arriving), and a 2xx to a request that changes something (not a GET) whose body
  // broke off. Its detail is that answer's status ("HTTP 404 Not Found") or the client's or
  // reader's text. When none, the fallback with that detail: never a case of a refused key.
  const Fallback* answer_lost = nullptr;
  const RetryPolicy* retry = nullptr;
  // Whether a move to another address is followed there, without the key (Request's own).
  bool may_follow_elsewhere = false;
};

// Reads a 2xx answer whose body arrived whole: nothing when it is what the call expects, else
// the reader's text.
using AnswerReader = std::function<std::optional<std::string>(const Response& response)>;

// The service as one command call reaches it: the page's `serverUrl` with every trailing "/"
// removed, the account's key as the bearer credential (none for a request made without the
// account), the call's failure case, and one client for all of the call's requests, made at
// the first of them.
class Service {
 public:
  Service(std::string_view server_url, std::optional<std::string> api_key, Fallback fallback);
  // The same on `client` rather than one made at the first request.
  Service(std::string_view server_url, std::optional<std::string> api_key, Fallback fallback,
          Client client);

  // Sends `request` and gives its 2xx answer, read to its end: an id that cannot be a
  // segment, a transport failure and a body that broke off give the fallback with the
  // reason's text (before anything is sent for the first; the request's `answer_lost` for a
  // body that broke off after a change, a request other than a GET); another status is classified
  // with `known_codes`. Any other status from an address a redirect led to, where the key was
  // not sent, is the fallback naming that address. A request with the key that is moved to
  // another address (unless it may follow there) ends at that move: the fallback, or
  // `answer_lost` when the service took it, saying the key goes only to the service's address.
  // What follows a request the service took is the request's `answer_lost`.
  Result<Response> send(ServiceRequest request);

  // send, for a request whose answer holds nothing to read: a 2xx answer, or a 303 (the
  // service carried the request out), is its success, and nothing more is sent after a 303.
  Result<void> carry_out(ServiceRequest request);

  // send, then the whole 2xx answer read strictly as T, as UTF-8 JSON whatever charset the
  // answer names (a byte-order mark or an invalid sequence makes it unreadable): one that is
  // not the record gives the fallback with the reader's text, `answer_lost` when the service
  // took the request.
  template <class T>
  Result<T> fetch(ServiceRequest request) {
    std::optional<T> record;
    const AnswerReader read = [&record](const Response& response) -> std::optional<std::string> {
      auto parsed = json::read_text<T>(response.body);
      if (!parsed) return "error decoding response body: " + parsed.error();
      record = std::move(*parsed);
      return std::nullopt;
    };
    return exchange(std::move(request), true, &read).transform([&](const Response&) {
      return std::move(*record);
    });
  }

 private:
  const Fallback& fallback_of(const ServiceRequest& request) const {
    return request.fallback ? *request.fallback : fallback_;
  }
  const Fallback& answer_lost_of(const ServiceRequest& request) const {
    return request.answer_lost ? *request.answer_lost : fallback_of(request);
  }
  Result<Response> exchange(ServiceRequest request, bool reads_answer, const AnswerReader* read);

  std::string base_;
  std::optional<std::string> api_key_;
  Fallback fallback_;
  std::optional<Client> client_;
};

// Sends `request`: a transport failure gives the fallback with the client's text; a status
// outside 200..299 is classified with `known_codes` (one from where the key was not sent being
// the fallback naming that address); a 2xx answer (read to its end when the caller reads it),
// or the 303 that ends a request whose answer is not read, is returned.
Result<Response> send_checked(Client& client, const Request& request,
                              std::span<const KnownCode> known_codes, const Fallback& fallback);

}  // namespace varaza::http
