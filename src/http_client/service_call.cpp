#include "http_client/service_call.hpp"

namespace varaza::http {

Result<Response> send_checked(Client& client, const Request& request,
                              std::span<const KnownCode> known_codes, const Fallback& fallback) {
  auto response = client.send(request);
  if (!response) return unexpected(fallback(std::move(response).error()));
  if (response->status >= 200 && response->status <= 299) return std::move(*response);
  if (response->status == 401) {
    return unexpected(classify_known_error(401, std::nullopt, known_codes, fallback));
  }
  std::optional<std::string> text;
  if (!response->body_error) text = decode_text(response->body, response->header("Content-Type"));
  return unexpected(classify_known_error(response->status, text, known_codes, fallback));
}

}  // namespace varaza::http
