#pragma once
// How an error answer of the service becomes an AppError.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/app_error.hpp"

namespace varaza::http {

// The body of a service error answer: one optional `code` text; other members ignored.
struct ErrorBody {
  std::optional<std::string> code;
  // Unreadable when the text is not exactly one such object (a `code` that is neither
  // text nor null, or given twice, included).
  static Expected<ErrorBody, std::string> parse(std::string_view text);
};

// One entry of a call's table of service error codes it knows.
struct KnownCode {
  std::string_view code;
  AppError error;
};

// The answer's status and its body, already decoded as text (std::nullopt when the body
// could not be read). 401 gives `unauthorized` whatever the body; "appUpdateRequired"
// gives `appUpdateRequired`; a code of `known_codes` (exact bytes) a copy of its entry;
// anything else `fallback("HTTP <status> <reason>: <first 300 characters>")`.
AppError classify_known_error(long status, std::optional<std::string_view> body_text,
                              std::span<const KnownCode> known_codes,
                              const std::function<AppError(std::string)>& fallback);

// The standard reason phrase of an HTTP status, or "<unknown status code>".
std::string_view reason_phrase(long status);

// The status as error texts name it: "HTTP 404 Not Found".
std::string status_words(long status);

}  // namespace varaza::http
