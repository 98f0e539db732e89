#pragma once
// The one way a command turns a request to the service into its result or an AppError.
#include <functional>
#include <span>
#include <string>

#include "error/app_error.hpp"
#include "http_client/classify.hpp"
#include "http_client/http_client.hpp"
#include "json/record.hpp"

namespace varaza::http {

// Builds the call's fallback case from a detail text.
using Fallback = std::function<AppError(std::string detail)>;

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

}  // namespace varaza::http
