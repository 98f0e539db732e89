#include "http_client/service_call.hpp"

#include "runtime/runtime.hpp"

namespace varaza::http {
namespace {

bool is_success(long status) { return status >= 200 && status <= 299; }

// The status as an error text writes it; a 401 from an address the key never went to (a
// redirect led there) says so, since it tells of a moved service, not of a refused key.
std::string status_text(const Response& response) {
  std::string text =
      "HTTP " + std::to_string(response.status) + " " + std::string(reason_phrase(response.status));
  if (response.status == 401 && response.keyless_address) {
    text += " from " + *response.keyless_address +
            ", where the key was not sent: the service has moved there, and the application "
            "may need an update";
  }
  return text;
}

// The AppError of an answer outside 200..299; a 401's body is never read.
AppError classify(const Response& response, std::span<const KnownCode> known_codes,
                  const Fallback& fallback) {
  if (response.status == 401) {
    if (response.keyless_address) return fallback(status_text(response));
    return classify_known_error(401, std::nullopt, known_codes, fallback);
  }
  std::optional<std::string> text;
  if (!response.body_error) text = decode_text(response.body, response.header("Content-Type"));
  return classify_known_error(response.status, text, known_codes, fallback);
}

// What a call makes of an outcome that is not its success.
struct Cases {
  std::span<const KnownCode> known_codes;
  const Fallback& fallback;
  const Fallback* answer_lost = nullptr;
  bool reads_answer = true;
};

Result<Response> judge(Expected<Response, SendFailure> outcome, const Cases& cases) {
  const Fallback& after_taken = cases.answer_lost ? *cases.answer_lost : cases.fallback;
  if (!outcome) {
    SendFailure failure = std::move(outcome).error();
    return unexpected((failure.request_taken ? after_taken : cases.fallback)(failure.text));
  }
  if (is_success(outcome->status) || (outcome->request_taken && !cases.reads_answer)) {
    return std::move(*outcome);
  }
  if (outcome->request_taken && cases.answer_lost) {
    return unexpected((*cases.answer_lost)(status_text(*outcome)));
  }
  return unexpected(classify(*outcome, cases.known_codes, cases.fallback));
}

}  // namespace

Result<Response> send_checked(Client& client, const Request& request,
                              std::span<const KnownCode> known_codes, const Fallback& fallback) {
  return judge(client.send(request), {known_codes, fallback, nullptr, request.reads_answer});
}

Fallback fails_with(ErrorCode code) {
  return [code](std::string detail) { return AppError::with_detail(code, std::move(detail)); };
}

namespace {

Result<std::string> address_of(const std::string& base, const ServiceRequest& request,
                               const Fallback& fallback) {
  std::string url = base;
  for (const PathPiece& piece : request.path) {
    if (const auto* text = std::get_if<std::string_view>(&piece)) {
      url += *text;
      continue;
    }
    auto segment = path_segment(std::get<Id>(piece).text);
    if (!segment) return unexpected(fallback(std::move(segment).error()));
    url += *segment;
  }
  return url;
}

// Sends `request` until an answer is final or the policy's attempts are spent; what the
// service has taken (answered 303) is never sent again.
Result<Response> send_with_retry(Client& client, const Request& request, const Cases& cases,
                                 const RetryPolicy& retry) {
  for (int attempt = 1;; ++attempt) {
    auto outcome = client.send(request);  // each send draws a new form boundary
    std::string reason;
    if (!outcome && !outcome.error().request_taken) {
      reason = outcome.error().text;
    } else if (outcome && !outcome->request_taken && retry.retryable(outcome->status)) {
      reason = status_text(*outcome);
    } else {
      return judge(std::move(outcome), cases);
    }
    if (attempt == retry.attempts) {
      return unexpected(
          cases.fallback(reason + " (after " + std::to_string(retry.attempts) + " attempts)"));
    }
    if (retry.announce) retry.announce(attempt + 1);
    runtime::sleep_for(retry.spacing * attempt);
  }
}

}  // namespace

Service::Service(std::string_view server_url, std::optional<std::string> api_key, Fallback fallback)
    : base_(base_address(server_url)),
      api_key_(std::move(api_key)),
      fallback_(std::move(fallback)) {}

Result<Response> Service::send(ServiceRequest request) {
  return exchange(std::move(request), true);
}

Result<void> Service::carry_out(ServiceRequest request) {
  return exchange(std::move(request), false).transform([](const Response&) {});
}

Result<Response> Service::exchange(ServiceRequest request, bool reads_answer) {
  const Fallback& fallback = fallback_of(request);
  return address_of(base_, request, fallback).and_then([&](std::string url) {
    const Request http_request{.method = std::string(request.method),
                               .url = std::move(url),
                               .bearer = api_key_,
                               .json = std::move(request.json),
                               .form = std::move(request.form),
                               .reads_answer = reads_answer};
    const Cases cases{request.known_codes, fallback, request.answer_lost, reads_answer};
    Client& client = client_ ? *client_ : client_.emplace(new_client());
    if (!request.retry) return judge(client.send(http_request), cases);
    return send_with_retry(client, http_request, cases, *request.retry);
  });
}

}  // namespace varaza::http
