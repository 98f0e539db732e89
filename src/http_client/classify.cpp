/*
 * Turns a service error answer into an AppError. Status 401 is checked first. The body's `code` is
 * then matched against the update code and the call's own table. Anything else goes to the
 * caller's fallback with a message naming the status and the start of the body. Also maps status
 * numbers to the standard reason phrases used in those messages.
 */
#include "http_client/classify.hpp"

#include "json/record.hpp"

namespace varaza::http {
namespace {

// Counted in characters rather than bytes, so the snippet never ends inside a multi-byte sequence
// of valid UTF-8.
constexpr std::size_t kSnippetCharacters = 300;

// The first `count` Unicode scalar values of valid UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count) {
  // Counts bytes that are not continuation bytes (10xxxxxx) and stops at the start of character
  // number count+1; for "héllo" and count 2 it breaks at byte 3, giving "hé". Shorter text is
  // returned whole.
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    const bool starts_character = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    if (starts_character && seen++ == count) break;
  }
  return text.substr(0, end);
}

struct ErrorBodyRecord {
  std::optional<std::string> code;
  static auto json_fields() { return std::tuple{json::field("code", &ErrorBodyRecord::code)}; }
};

}  // namespace

Expected<ErrorBody, std::string> ErrorBody::parse(std::string_view text) {
  return json::read_text<ErrorBodyRecord>(text).transform(
      [](ErrorBodyRecord record) { return ErrorBody{std::move(record.code)}; });
}

AppError classify_known_error(long status, std::optional<std::string_view> body_text,
                              std::span<const KnownCode> known_codes,
                              const std::function<AppError(std::string)>& fallback) {
  // Decided before the body is looked at, so an empty or unreadable body still gives unauthorized.
  if (status == 401) return AppError(ErrorCode::unauthorized);
  // A body that could not be read is treated as empty text; a fallback then ends in an empty
  // snippet, e.g. "HTTP 502 Bad Gateway: ".
  const std::string_view text = body_text.value_or(std::string_view());
  // An unparsable body, or one whose code is absent or null, goes straight to the fallback.
  if (auto body = ErrorBody::parse(text); body && body->code) {
    // Checked before the table, so a table entry with this same code is never reached.
    if (*body->code == "appUpdateRequired") return AppError(ErrorCode::appUpdateRequired);
    for (const KnownCode& known : known_codes) {
      // The first equal entry wins; its error is cloned so the table keeps its own.
      if (known.code == *body->code) return known.error.clone();
    }
  }
  // E.g. status 404 with body {"code":"gone"} absent from the table gives fallback("HTTP 404 Not
  // Found: {\"code\":\"gone\"}").
  return fallback(status_words(status) + ": " +
                  std::string(first_characters(text, kSnippetCharacters)));
}

// An unlisted status such as 599 gives "HTTP 599 <unknown status code>".
std::string status_words(long status) {
  return "HTTP " + std::to_string(status) + " " + std::string(reason_phrase(status));
}

std::string_view reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

}  // namespace varaza::http
