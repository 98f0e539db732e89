#include "http_client/service_call.hpp"

#include "runtime/runtime.hpp"

namespace varaza::http {
namespace {

bool is_success(long status) { return status >= 200 && status <= 299; }

// The AppError of an answer outside 200..299; a 401's body is never read.
AppError classify(const Response& response, std::span<const KnownCode> known_codes,
                  const Fallback& fallback) {
  if (response.status == 401) return classify_known_error(401, std::nullopt, known_codes, fallback);
  std::optional<std::string> text;
  if (!response.body_error) text = decode_text(response.body, response.header("Content-Type"));
  return classify_known_error(response.status, text, known_codes, fallback);
}

}  // namespace

Result<Response> send_checked(Client& client, const Request& request,
                              std::span<const KnownCode> known_codes, const Fallback& fallback) {
  auto response = client.send(request);
  if (!response) return unexpected(fallback(std::move(response).error()));
  if (is_success(response->status)) return std::move(*response);
  return unexpected(classify(*response, known_codes, fallback));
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

// Sends `request` until an answer is final or the policy's attempts are spent.
Result<Response> send_with_retry(Client& client, const Request& request,
                                 std::span<const KnownCode> known_codes, const Fallback& fallback,
                                 const RetryPolicy& retry) {
  std::string last_message;
  for (int attempt = 1;; ++attempt) {
    auto answer = client.send(request);  // each send draws a new form boundary
    if (!answer) {
      last_message = std::move(answer).error();
    } else if (is_success(answer->status)) {
      return std::move(*answer);
    } else if (retry.retryable(answer->status)) {
      last_message = "HTTP " + std::to_string(answer->status) + " " +
                     std::string(reason_phrase(answer->status));
    } else {
      return unexpected(classify(*answer, known_codes, fallback));
    }
    if (attempt == retry.attempts) {
      return unexpected(
          fallback(last_message + " (after " + std::to_string(retry.attempts) + " attempts)"));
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
  const Fallback& fallback = fallback_of(request);
  return address_of(base_, request, fallback).and_then([&](std::string url) {
    const Request http_request{.method = std::string(request.method),
                               .url = std::move(url),
                               .bearer = api_key_,
                               .json = std::move(request.json),
                               .form = std::move(request.form)};
    Client& client = client_ ? *client_ : client_.emplace(new_client());
    if (!request.retry) return send_checked(client, http_request, request.known_codes, fallback);
    return send_with_retry(client, http_request, request.known_codes, fallback, *request.retry);
  });
}

}  // namespace varaza::http
