#include "http_client/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "http_client/multipart.hpp"
#include "http_client/test_timeouts.hpp"

namespace varaza::http {
namespace {

constexpr std::chrono::milliseconds kConnectTimeout{15'000};
constexpr std::chrono::milliseconds kTotalTimeout{60'000};
constexpr long kMaxRedirects = 10;

// Both names come from the build's target (see src/http_client/CMakeLists.txt).
constexpr const char* kUserAgent =
    "varaza/" VARAZA_APP_VERSION " (" VARAZA_TARGET_OS "; " VARAZA_TARGET_ARCH "; 4880903)";
constexpr const char* kAppVersionHeader = "X-Varaza-App-Version: " VARAZA_APP_VERSION;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

void ensure_curl_initialised() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) {
    throw std::runtime_error(std::string("HTTP client set-up failed: ") +
                             curl_easy_strerror(initialised));
  }
}

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The parsed address, refused unless it is an absolute http or https URL (libcurl
// would otherwise guess a scheme for "host:port"). Blanks and non-ASCII bytes in the
// path are percent-encoded, as a browser would.
Expected<std::unique_ptr<CURLU, UrlDeleter>, std::string> parse_address(const std::string& url,
                                                                        std::string& scheme) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) throw std::bad_alloc();
  const std::string refused =
      "error building request: \"" + url + "\" is not an absolute http or https URL";
  CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_URLENCODE);
  if (code != CURLUE_OK) return unexpected(refused + " (" + curl_url_strerror(code) + ")");
  char* raw_scheme = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw_scheme, 0) != CURLUE_OK) {
    return unexpected(refused);
  }
  scheme = std::unique_ptr<char, CurlTextDeleter>(raw_scheme).get();
  if (scheme != "http" && scheme != "https") return unexpected(refused);
  return parsed;
}

// A header value may hold visible bytes, blanks and tabs; anything else (CR, LF, NUL, other
// control bytes) would break the request apart, so it is refused before sending.
bool allowed_in_header(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

void append(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) throw std::bad_alloc();
  list.release();
  list.reset(grown);
}

// What the callbacks collect during one transfer, redirects included.
struct Transfer {
  std::size_t body_limit = kMaxAnswerBodyBytes;
  long status = 0;
  std::vector<Header> headers;
  std::string body;
  std::optional<std::size_t> content_length;  // of the answer being received
  bool body_too_large = false;
  // True once the head of the answer that ends the transfer has arrived in full; a
  // failure after that is a body that could not be read, not a failed request.
  bool final_head = false;
  // Between handing a request to the connection and the first line of its answer.
  bool awaiting_answer = false;
  bool resend_refused = false;
  // For a request with a body, whose answer after a 303 is fetched here, not by libcurl.
  bool stops_at_see_other = false;
  bool stopped_at_see_other = false;

  bool will_be_followed() const {
    if (status < 300 || status > 399 || status == 304) return false;
    // libcurl ignores an empty Location.
    return std::any_of(headers.begin(), headers.end(), [](const Header& h) {
      return same_name(h.name, "Location") && !h.value.empty();
    });
  }
};

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line = without_line_end(std::string_view(data, size * count));
  if (line.starts_with("HTTP/")) {
    transfer.awaiting_answer = false;
    // A new answer (after a 1xx or a redirect) replaces what came before.
    transfer.headers.clear();
    transfer.body.clear();
    transfer.content_length.reset();
    transfer.final_head = false;
    auto blank = line.find(' ');
    transfer.status =
        blank == std::string_view::npos
            ? 0
            : std::strtol(std::string(line.substr(blank + 1, 3)).c_str(), nullptr, 10);
  } else if (line.empty()) {
    if (transfer.stops_at_see_other && transfer.status == 303 && transfer.will_be_followed()) {
      transfer.stopped_at_see_other = true;
      return 0;  // ends the transfer before libcurl follows
    }
    transfer.final_head = transfer.status >= 200 && !transfer.will_be_followed();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    transfer.headers.push_back(
        {std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1)))});
    const Header& header = transfer.headers.back();
    std::size_t length = 0;
    const auto [end, error] =
        std::from_chars(header.value.data(), header.value.data() + header.value.size(), length);
    if (same_name(header.name, "Content-Length") && error == std::errc() &&
        end == header.value.data() + header.value.size()) {
      transfer.content_length = length;
    }
  }
  return size * count;
}

// libcurl silently sends a request again on a fresh connection when a reused one closed
// without a word, which would create a gallery twice; a request is sent once.
int before_sending(void* user, char*, char*, int, int) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.awaiting_answer) {
    transfer.resend_refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  transfer.awaiting_answer = true;
  return CURL_PREREQFUNC_OK;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (bytes > transfer.body_limit - transfer.body.size()) {
    transfer.body_too_large = true;
    return 0;  // ends the transfer
  }
  // A stated length is taken at its word (within the limit), so the body is held once
  // rather than in a buffer grown by doubling.
  if (transfer.body.empty() && transfer.content_length) {
    transfer.body.reserve(std::min(*transfer.content_length, transfer.body_limit));
  }
  transfer.body.append(data, bytes);
  return bytes;
}

template <class Value>
void set(CURL* handle, CURLoption option, Value value) {
  if (curl_easy_setopt(handle, option, value) != CURLE_OK) {
    throw std::runtime_error("HTTP client option refused: " + std::to_string(option));
  }
}

void apply_service_settings(CURL* handle, std::string_view scheme,
                            std::chrono::milliseconds total_timeout, long max_redirects) {
  set(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  set(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(handle, CURLOPT_NOSIGNAL, 1L);
  set(handle, CURLOPT_USERAGENT, kUserAgent);
  set(handle, CURLOPT_FOLLOWLOCATION, 1L);
  set(handle, CURLOPT_MAXREDIRS, max_redirects);
  set(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeout.count()));
  set(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(total_timeout.count()));
  set(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // libcurl reads only the lower-case http_proxy (a CGI precaution); the upper-case form
  // is a standard variable for a desktop program, so it is honoured here. NO_PROXY still
  // applies to it.
  if (const char* proxy = non_empty_env("HTTP_PROXY");
      proxy && scheme == "http" && !non_empty_env("http_proxy")) {
    set(handle, CURLOPT_PROXY, proxy);
  }
  // OpenSSL's own variables name the trust store when set; libcurl's built-in one otherwise.
  if (const char* file = non_empty_env("SSL_CERT_FILE")) set(handle, CURLOPT_CAINFO, file);
  if (const char* dir = non_empty_env("SSL_CERT_DIR")) set(handle, CURLOPT_CAPATH, dir);
}

// libcurl reads a form through these, and rewinds it to send it again after a redirect.
std::size_t read_form(char* out, std::size_t size, std::size_t count, void* user) {
  return static_cast<MultipartBody*>(user)->read({out, size * count});
}

int seek_form(void* user, curl_off_t offset, int origin) {
  auto& form = *static_cast<MultipartBody*>(user);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  return form.seek(static_cast<std::uint64_t>(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// The method, and the body: a form read piece by piece by libcurl, or the caller's JSON
// text, which libcurl reads where it is.
void apply_method(CURL* handle, const Request& request, std::optional<MultipartBody>& form,
                  HeaderList& headers) {
  const std::string& method = request.method;
  if (method == "GET" && !form && !request.json) {
    set(handle, CURLOPT_HTTPGET, 1L);
  } else if (method == "POST") {
    set(handle, CURLOPT_POST, 1L);
  } else {
    set(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (form) {
    append(headers, "Content-Type: " + form->content_type());
    set(handle, CURLOPT_POST, 1L);  // a body from the read function; the method stays as named
    set(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->size()));
    set(handle, CURLOPT_READFUNCTION, &read_form);
    set(handle, CURLOPT_READDATA, &*form);
    set(handle, CURLOPT_SEEKFUNCTION, &seek_form);
    set(handle, CURLOPT_SEEKDATA, &*form);
    return;
  }
  static const std::string no_body;
  const std::string* body = request.json ? &*request.json : nullptr;
  if (body) {
    append(headers, "Content-Type: application/json");
  } else if (method == "POST" || method == "PUT") {
    // An empty PUT or POST still says "Content-Length: 0", and no form type of libcurl's.
    body = &no_body;
    append(headers, "Content-Type:");
  }
  if (body) {
    set(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    set(handle, CURLOPT_POSTFIELDS, body->data());
  }
}

// POST and PUT carry a body (an empty one when they have none of their own), and so does
// any request given one.
bool carries_body(const Request& request) {
  return !request.form.empty() || request.json || request.method == "POST" ||
         request.method == "PUT";
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::nullopt;
  return std::string(std::unique_ptr<char, CurlTextDeleter>(text).get());
}

// libcurl's rule for the Authorization header after a redirect: it goes only to the scheme,
// host and port of the first request.
bool same_origin(CURLU* first, CURLU* next) {
  const auto same = [&](CURLUPart part, unsigned flags) {
    auto a = url_part(first, part, flags);
    auto b = url_part(next, part, flags);
    return a && b && same_name(*a, *b);
  };
  return same(CURLUPART_SCHEME, 0) && same(CURLUPART_HOST, 0) &&
         same(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

std::string sending_failure(std::string_view cause) {
  return "error sending request: " + std::string(cause);
}

// Where a 303 sent a request with a body: its Location, against the address it answered.
struct SeeOther {
  std::string answered_address;
  std::string location;
  long redirects_followed = 0;  // before the 303
};

SeeOther see_other_of(CURL* handle, const Transfer& transfer) {
  SeeOther see_other;
  char* effective = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
  if (effective) see_other.answered_address = effective;
  for (const Header& header : transfer.headers) {
    if (same_name(header.name, "Location") && !header.value.empty()) {
      see_other.location = header.value;
      break;
    }
  }
  curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &see_other.redirects_followed);
  return see_other;
}

// The 303's new address, resolved as libcurl resolves a Location.
Expected<std::unique_ptr<CURLU, UrlDeleter>, std::string> resolve(const SeeOther& see_other) {
  std::unique_ptr<CURLU, UrlDeleter> next(curl_url());
  if (!next) throw std::bad_alloc();
  CURLUcode code = curl_url_set(next.get(), CURLUPART_URL, see_other.answered_address.c_str(), 0);
  if (code == CURLUE_OK) {
    code = curl_url_set(next.get(), CURLUPART_URL, see_other.location.c_str(),
                        CURLU_URLENCODE | CURLU_ALLOW_SPACE);
  }
  if (code != CURLUE_OK) {
    return unexpected(sending_failure("the Location \"" + see_other.location +
                                      "\" of a 303 answer is not an address (" +
                                      curl_url_strerror(code) + ")"));
  }
  return next;
}

}  // namespace

std::string Response::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (same_name(h.name, name)) return h.value;
  }
  return {};
}

struct Client::Impl {
  // One easy handle per client: libcurl keeps its connections open between transfers.
  std::unique_ptr<CURL, EasyDeleter> handle;
  std::chrono::milliseconds total_timeout;
  std::size_t max_body_bytes;

  // Sends `request` to `address`, libcurl following up to `max_redirects` redirects. A
  // request with a body answered 303 ends at that answer's head, and `see_other` says where
  // it was sent.
  Expected<Response, std::string> transfer(const Request& request, CURLU* address,
                                           std::chrono::milliseconds timeout, long max_redirects,
                                           std::optional<SeeOther>& see_other);

  // The service has taken a request with a body and answered 303: its answer is fetched
  // from the new address with a GET of no body (libcurl would keep a PUT's method and the
  // body's Content-Type), within what is left of the redirects and of the time-out.
  Expected<Response, std::string> fetch_see_other(const Request& request, CURLU* first,
                                                  const SeeOther& see_other,
                                                  std::chrono::steady_clock::time_point deadline);
};

Client::Client() : Client(kTotalTimeout, kMaxAnswerBodyBytes) {}

Client::Client(std::chrono::milliseconds total_timeout, std::size_t max_body_bytes) {
  ensure_curl_initialised();
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) throw std::runtime_error("HTTP client set-up failed");
  impl_ = std::make_unique<Impl>(Impl{std::move(handle), total_timeout, max_body_bytes});
}

Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

Expected<Response, std::string> Client::send(const Request& request) {
  std::string scheme;
  auto address = parse_address(request.url, scheme);
  if (!address) return unexpected(std::move(address).error());
  if (request.bearer && !allowed_in_header(*request.bearer)) {
    // The key itself never goes into the text.
    return unexpected(std::string(
        "error building request: the API key cannot be sent as a header value (it holds a "
        "line break or another control character)"));
  }
  const auto deadline = std::chrono::steady_clock::now() + impl_->total_timeout;
  std::optional<SeeOther> see_other;
  auto answer =
      impl_->transfer(request, address->get(), impl_->total_timeout, kMaxRedirects, see_other);
  if (!see_other) return answer;
  return impl_->fetch_see_other(request, address->get(), *see_other, deadline);
}

Expected<Response, std::string> Client::Impl::transfer(const Request& request, CURLU* address,
                                                       std::chrono::milliseconds timeout,
                                                       long max_redirects,
                                                       std::optional<SeeOther>& see_other) {
  CURL* easy = handle.get();
  // Reset keeps the connection cache; every option is set anew.
  curl_easy_reset(easy);
  set(easy, CURLOPT_CURLU, address);
  apply_service_settings(easy, url_part(address, CURLUPART_SCHEME).value_or(""), timeout,
                         max_redirects);

  HeaderList headers;
  append(headers, kAppVersionHeader);
  append(headers, "Accept: */*");
  append(headers, "Expect:");  // large uploads go at once, no wait for 100-continue
  if (request.bearer) append(headers, "Authorization: Bearer " + *request.bearer);
  std::optional<MultipartBody> form;
  if (!request.form.empty()) form.emplace(request.form);
  apply_method(easy, request, form, headers);
  set(easy, CURLOPT_HTTPHEADER, headers.get());
  const bool with_body = carries_body(request);
  // libcurl would send a POST answered 301 or 302 on as a GET, and a PUT as a PUT, without
  // the body either way; it goes again whole under its own method, as after a 307 or 308.
  if (with_body) set(easy, CURLOPT_POSTREDIR, CURL_REDIR_POST_301 | CURL_REDIR_POST_302);

  Transfer transfer{.body_limit = max_body_bytes, .stops_at_see_other = with_body};
  set(easy, CURLOPT_HEADERFUNCTION, &on_header);
  set(easy, CURLOPT_HEADERDATA, &transfer);
  set(easy, CURLOPT_WRITEFUNCTION, &on_body);
  set(easy, CURLOPT_WRITEDATA, &transfer);
  set(easy, CURLOPT_PREREQFUNCTION, &before_sending);
  set(easy, CURLOPT_PREREQDATA, &transfer);

  const CURLcode outcome = curl_easy_perform(easy);
  if (transfer.stopped_at_see_other) see_other = see_other_of(easy, transfer);
  // Nothing of this request may outlive it inside the handle (the key is in `headers`).
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_CURLU, nullptr);
  if (see_other) return Response{transfer.status, std::move(transfer.headers), {}, {}};

  const std::string cause =
      transfer.body_too_large
          ? "the answer's body is longer than " + std::to_string(transfer.body_limit) + " bytes"
          : curl_easy_strerror(transfer.resend_refused ? CURLE_GOT_NOTHING : outcome);
  if (outcome != CURLE_OK && !transfer.final_head) return unexpected(sending_failure(cause));
  Response response{transfer.status, std::move(transfer.headers), std::move(transfer.body), {}};
  if (outcome != CURLE_OK) {
    response.body_error = "error reading response body: " + cause;
  }
  return response;
}

Expected<Response, std::string> Client::Impl::fetch_see_other(
    const Request& request, CURLU* first, const SeeOther& see_other,
    std::chrono::steady_clock::time_point deadline) {
  if (see_other.redirects_followed >= kMaxRedirects) {
    return unexpected(sending_failure(curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)));
  }
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left <= std::chrono::milliseconds::zero()) {
    return unexpected(sending_failure(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
  }
  auto next = resolve(see_other);
  if (!next) return unexpected(std::move(next).error());
  Request get{.method = "GET"};
  if (same_origin(first, next->get())) get.bearer = request.bearer;
  std::optional<SeeOther> none;  // libcurl follows a GET itself
  return transfer(get, next->get(), left, kMaxRedirects - see_other.redirects_followed - 1, none);
}

Client new_client() { return Client(); }

Client new_client_with_total_timeout(std::chrono::milliseconds total_timeout) {
  return Client(total_timeout, kMaxAnswerBodyBytes);
}

Client new_client_with_body_limit(std::size_t max_body_bytes) {
  return Client(kTotalTimeout, max_body_bytes);
}

}  // namespace varaza::http
