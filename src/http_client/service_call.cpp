#include "http_client/service_call.hpp"

#include "runtime/runtime.hpp"

namespace varaza::http {
namespace {

bool is_refusal(long status) { return status >= 400 && status <= 499; }

// The status as an error text writes it, naming the address a redirect led to where the key
// never went: a refusal from there tells of a moved service, not of a refused key, and any
// other status is that address's, not the service's.
std::string status_text(const Response& response) {
  std::string text = status_words(response.status);
  if (!response.keyless_address) return text;
  text += " from " + *response.keyless_address + ", where the key was not sent";
  if (is_refusal(response.status)) {
    text += ": the service has moved there, and the application may need an update";
  }
  return text;
}

// The AppError of an answer outside 200..299; the body of a 401, or of any answer from where
// the key was not sent, is never read.
AppError classify(const Response& response, std::span<const KnownCode> known_codes,
                  const Fallback& fallback) {
  if (response.keyless_address) return fallback(status_text(response));
  if (response.status == 401) return classify_known_error(401, std::nullopt, known_codes, fallback);
  // A body that cannot be read holds no code; the detail says why instead, its status kept.
  if (response.body_error)
    return fallback(status_words(response.status) + ": " + *response.body_error);
  return classify_known_error(response.status,
                              decode_text(response.body, response.header("Content-Type")),
                              known_codes, fallback);
}

// What a call makes of an outcome that is not its success.
struct Cases {
  std::span<const KnownCode> known_codes;
  const Fallback& fallback;
  const Fallback& answer_lost;
  bool reads_answer = true;
  bool changes = false;  // the request is not a GET
  const AnswerReader* read = nullptr;
};

Result<Response> judge(Expected<Response, SendFailure> outcome, const Cases& cases) {
  if (!outcome) {
    SendFailure failure = std::move(outcome).error();
    return unexpected((failure.request_taken ? cases.answer_lost : cases.fallback)(failure.text));
  }
  Response& response = *outcome;
  if (response.request_taken && !cases.reads_answer) return std::move(response);
  if (is_success(response.status)) {
    if (!cases.reads_answer) return std::move(response);
    if (response.body_error) {
      // A body that broke off after the service took a change: it may have been made.
      const bool may_have_changed = response.request_taken || cases.changes;
      return unexpected(
          (may_have_changed ? cases.answer_lost : cases.fallback)(*response.body_error));
    }
    // A taken request's answer that is not the record still says the change may have been made.
    if (auto wrong = cases.read ? (*cases.read)(response) : std::nullopt) {
      return unexpected((response.request_taken ? cases.answer_lost : cases.fallback)(*wrong));
    }
    return std::move(response);
  }
  if (response.request_taken) return unexpected(cases.answer_lost(status_text(response)));
  return unexpected(classify(response, cases.known_codes, cases.fallback));
}

}  // namespace

Result<Response> send_checked(Client& client, const Request& request,
                              std::span<const KnownCode> known_codes, const Fallback& fallback) {
  return judge(client.send(request), {.known_codes = known_codes,
                                      .fallback = fallback,
                                      .answer_lost = fallback,
                                      .reads_answer = request.reads_answer});
}

Fallback fails_with(ErrorCode code) {
  return [code](std::string detail) { return AppError::with_detail(code, std::move(detail)); };
}

Fallback fails_once_taken(ErrorCode code, std::string change) {
  return [code, change = std::move(change)](std::string detail) {
    return AppError::with_detail(code, change + ", but its response could not be read: " + detail);
  };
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
    if (!outcome && !outcome.error().request_taken && !outcome.error().move_refused) {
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

Service::Service(std::string_view server_url, std::optional<std::string> api_key, Fallback fallback,
                 Client client)
    : Service(server_url, std::move(api_key), std::move(fallback)) {
  client_.emplace(std::move(client));
}

Result<Response> Service::send(ServiceRequest request) {
  return exchange(std::move(request), true, nullptr);
}

Result<void> Service::carry_out(ServiceRequest request) {
  return exchange(std::move(request), false, nullptr).transform([](const Response&) {});
}

Result<Response> Service::exchange(ServiceRequest request, bool reads_answer,
                                   const AnswerReader* read) {
  const Fallback& fallback = fallback_of(request);
  return address_of(base_, request, fallback).and_then([&](std::string url) {
    const Request http_request{.method = std::string(request.method),
                               .url = std::move(url),
                               .bearer = api_key_,
                               .json = std::move(request.json),
                               .form = std::move(request.form),
                               .reads_answer = reads_answer,
                               .may_follow_elsewhere = request.may_follow_elsewhere};
    const Cases cases{.known_codes = request.known_codes,
                      .fallback = fallback,
                      .answer_lost = answer_lost_of(request),
                      .reads_answer = reads_answer,
                      .changes = request.method != "GET",
                      .read = read};
    Client& client = client_ ? *client_ : client_.emplace(new_client());
    if (!request.retry) return judge(client.send(http_request), cases);
    return send_with_retry(client, http_request, cases, *request.retry);
  });
}

}  // namespace varaza::http
