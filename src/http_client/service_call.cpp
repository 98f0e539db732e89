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

namespace {

Result<std::string> address_of(const ServiceCall& call) {
  std::string url = base_address(call.server_url);
  for (const PathPiece& piece : call.path) {
    if (const auto* text = std::get_if<std::string_view>(&piece)) {
      url += *text;
      continue;
    }
    auto segment = path_segment(std::get<Id>(piece).text);
    if (!segment) return unexpected(call.fallback(std::move(segment).error()));
    url += *segment;
  }
  return url;
}

// Sends `request` until an answer is final or the policy's attempts are spent.
Result<Response> send_with_retry(Client& client, const Request& request, const ServiceCall& call,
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
      return unexpected(classify(*answer, call.known_codes, call.fallback));
    }
    if (attempt == retry.attempts) {
      return unexpected(call.fallback(last_message + " (after " + std::to_string(retry.attempts) +
                                      " attempts)"));
    }
    if (retry.announce) retry.announce(attempt + 1);
    runtime::sleep_for(retry.spacing * attempt);
  }
}

}  // namespace

Result<Response> call_service(ServiceCall call) {
  return address_of(call).and_then([&](std::string url) {
    const Request request{.method = std::string(call.method),
                          .url = std::move(url),
                          .bearer = std::move(call.api_key),
                          .json = std::move(call.json),
                          .form = std::move(call.form)};
    std::optional<Client> own;
    Client& client = call.client ? *call.client : own.emplace(new_client());
    if (!call.retry) return send_checked(client, request, call.known_codes, call.fallback);
    return send_with_retry(client, request, call, *call.retry);
  });
}

}  // namespace varaza::http
