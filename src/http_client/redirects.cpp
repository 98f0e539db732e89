#include "http_client/redirects.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "http_client/curl_url.hpp"

namespace varaza::http {
namespace {

constexpr long kMaxRedirects = 10;
// Far beyond any address the service names, yet short of libcurl's own limit on a header line.
constexpr std::size_t kMaxLocationBytes = 8192;

bool moves(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The scheme, host and port of an absolute address as one text that compares as they do.
std::optional<std::string> origin_of(std::string_view address) {
  UrlHandle url = new_url_handle();
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  auto host = url_part(url.get(), CURLUPART_HOST);
  auto port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  std::string origin = *scheme + "://" + *host + ":" + *port;
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return origin;
}

// Where `moved` sends a request that went to `from`, resolved as a browser resolves a
// Location; only an http or https address will do.
Expected<std::string, std::string> new_address(const std::string& from,
                                               const SentElsewhere& moved) {
  const std::string answer = "a " + std::to_string(moved.status) + " answer";
  if (moved.location.empty()) return unexpected(sending_failure(answer + " without a Location"));
  if (moved.location.size() > kMaxLocationBytes) {
    return unexpected(sending_failure("the Location of " + answer + " is too long (over " +
                                      std::to_string(kMaxLocationBytes) + " bytes)"));
  }
  const std::string location =
      "the Location \"" + shown_address(moved.location) + "\" of " + answer;
  UrlHandle next = new_url_handle();
  CURLUcode code = curl_url_set(next.get(), CURLUPART_URL, from.c_str(), 0);
  if (code == CURLUE_OK) {
    code = curl_url_set(next.get(), CURLUPART_URL, moved.location.c_str(),
                        CURLU_URLENCODE | CURLU_ALLOW_SPACE);
  }
  if (code != CURLUE_OK) {
    return unexpected(
        sending_failure(location + " is not an address (" + curl_url_strerror(code) + ")"));
  }
  const auto scheme = url_part(next.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    return unexpected(sending_failure(location + " is not an http or https address"));
  }
  // Credentials an answer writes into an address are never sent: not to that address, and
  // not to the service.
  if (url_part(next.get(), CURLUPART_USER) || url_part(next.get(), CURLUPART_PASSWORD)) {
    return unexpected(sending_failure(location + " holds a user name or password"));
  }
  return url_part(next.get(), CURLUPART_URL).value_or(std::string());
}

// The hop after `hop` to `next`: once the service took the request, only the GET of no body
// reading its answer; the key only while no hop has left the first address.
Hop next_hop(const Request& request, const Hop& hop, std::string next, bool taken) {
  const bool with_key = hop.with_key && keeps_key(request.url, next);
  return Hop{.url = std::move(next),
             .method = taken ? std::string("GET") : hop.method,
             .with_body = !taken,
             .with_key = with_key};
}

// Whether `prefix` is empty or a scheme and its colon: a letter, then letters, digits, "+", "-"
// and ".".
bool is_scheme_part(std::string_view prefix) {
  if (prefix.empty()) return true;
  if (prefix.size() < 2 || prefix.back() != ':' ||
      !std::isalpha(static_cast<unsigned char>(prefix[0]))) {
    return false;
  }
  prefix.remove_suffix(1);
  return std::all_of(prefix.begin(), prefix.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// Why a request that carries the key goes no further than the service's own address.
std::string key_stays_home(const SentElsewhere& moved, const std::string& next) {
  return sending_failure("a " + std::to_string(moved.status) + " answer sends the request to " +
                         shown_address(next) +
                         ", another address: the key is sent only to the service's address, so "
                         "nothing more is sent");
}

}  // namespace

std::string shown_address(std::string_view address) {
  // The authority follows a leading "//" or a scheme's ("http://"), up to the path, query or
  // fragment; what it holds up to its last "@" is the userinfo.
  const std::size_t slashes = address.find("//");
  if (slashes == std::string_view::npos || !is_scheme_part(address.substr(0, slashes))) {
    return std::string(address);
  }
  const std::size_t start = slashes + 2;
  const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
  const std::size_t at = address.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(address);
  return std::string(address.substr(0, start)) + std::string(address.substr(start + at + 1));
}

bool keeps_key(std::string_view first, std::string_view next) {
  const auto a = origin_of(first);
  return a && a == origin_of(next);
}

Reply reply_of(Response answer) {
  std::string location = answer.header("Location");
  if (answer.status == 303 || (moves(answer.status) && !location.empty())) {
    return SentElsewhere{answer.status, std::move(location)};
  }
  return answer;
}

std::string sending_failure(std::string_view cause) {
  return "error sending request: " + std::string(cause);
}

Expected<Response, SendFailure> follow_redirects(const Request& request,
                                                 std::chrono::milliseconds total_timeout,
                                                 const SendOnce& send_once) {
  const auto deadline = std::chrono::steady_clock::now() + total_timeout;
  const bool is_get = request.method == "GET";
  bool taken = false;
  Hop hop{.url = request.url, .method = request.method};
  const auto failed = [&](std::string text) {
    return unexpected(SendFailure{std::move(text), taken});
  };
  const auto answered = [&](Response answer) {
    answer.request_taken = taken;
    if (!hop.with_key) answer.keyless_address = hop.url;
    return answer;
  };
  for (long redirects = 0;; ++redirects) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) {
      return failed(sending_failure(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
    }
    auto sent = send_once(hop, left);
    if (!sent) return failed(std::move(sent).error());
    Reply reply = reply_of(std::move(*sent));
    if (auto* answer = std::get_if<Response>(&reply)) return answered(std::move(*answer));
    const SentElsewhere& moved = std::get<SentElsewhere>(reply);
    if (moved.status == 303 && !is_get && !taken) {
      taken = true;
      if (!request.reads_answer) return answered(Response{.status = 303});
    }
    if (redirects == kMaxRedirects) {
      return failed(sending_failure(curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)));
    }
    auto next = new_address(hop.url, moved);
    if (!next) return failed(std::move(next).error());
    if (request.bearer && !request.may_follow_elsewhere && !keeps_key(request.url, *next)) {
      return unexpected(SendFailure{key_stays_home(moved, *next), taken, true});
    }
    hop = next_hop(request, hop, std::move(*next), taken);
  }
}

}  // namespace varaza::http
