#include "http_client/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "http_client/answer_body.hpp"
#include "http_client/curl_url.hpp"
#include "http_client/multipart.hpp"
#include "http_client/redirects.hpp"
#include "http_client/test_timeouts.hpp"

namespace varaza::http {
namespace {

constexpr std::chrono::milliseconds kConnectTimeout{15'000};
constexpr std::chrono::milliseconds kTotalTimeout{60'000};

// Both names come from the build's target (see src/http_client/CMakeLists.txt).
constexpr const char* kUserAgent =
    "varaza/" VARAZA_APP_VERSION " (" VARAZA_TARGET_OS "; " VARAZA_TARGET_ARCH "; 4880903)";
constexpr const char* kAppVersionHeader = "X-Varaza-App-Version: " VARAZA_APP_VERSION;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

void ensure_curl_initialised() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) {
    throw std::runtime_error(std::string("HTTP client set-up failed: ") +
                             curl_easy_strerror(initialised));
  }
}

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The parsed address, refused unless it is an absolute http or https URL (libcurl
// would otherwise guess a scheme for "host:port"). Blanks and non-ASCII bytes in the
// path are percent-encoded, as a browser would.
Expected<UrlHandle, std::string> parse_address(const std::string& url, std::string& scheme) {
  UrlHandle parsed = new_url_handle();
  const std::string refused =
      "error building request: \"" + shown_address(url) + "\" is not an absolute http or https URL";
  CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_URLENCODE);
  if (code != CURLUE_OK) return unexpected(refused + " (" + curl_url_strerror(code) + ")");
  scheme = url_part(parsed.get(), CURLUPART_SCHEME).value_or("");
  if (scheme != "http" && scheme != "https") return unexpected(refused);
  // libcurl would make a Basic credential of a user name or password in the address: the key
  // is the one credential the client sends.
  for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
    curl_url_set(parsed.get(), part, nullptr, 0);
  }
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

// What the callbacks collect during one transfer.
struct Transfer {
  Transfer(std::size_t body_limit, BodyBudget* budget) : body(body_limit, budget) {}

  long status = 0;
  std::vector<Header> headers;
  std::vector<std::size_t> declared_lengths;  // of the answer being received
  bool http1 = false;
  AnswerBody body;
  // An HTTP/1 body with neither a length nor chunked framing.
  bool unframed_body = false;
  // True once the head of the final answer (not a 1xx) has arrived in full; a failure after
  // that is a body that could not be read, not a failed request.
  bool final_head = false;
  // Between handing a request to the connection and the first line of its answer.
  bool awaiting_answer = false;
  bool resend_refused = false;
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

std::optional<std::size_t> length_of(std::string_view value) {
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return length;
}

bool is_chunked(const std::vector<Header>& headers) {
  std::string coding = first_field(headers, "Transfer-Encoding");
  std::transform(coding.begin(), coding.end(), coding.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return coding.find("chunked") != std::string::npos;
}

// The final head is whole: what its fields say of the body to come. False when the body is
// refused unread.
bool begin_body(Transfer& transfer) {
  transfer.unframed_body = transfer.http1 && transfer.declared_lengths.empty() &&
                           !is_chunked(transfer.headers) && transfer.status != 204 &&
                           transfer.status != 304;
  return transfer.body.start(transfer.status, first_field(transfer.headers, "Content-Encoding"),
                             transfer.declared_lengths);
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  // libcurl hands over the trailer lines of a chunked body here too: fields that come after
  // the body were never part of the head, so they steer nothing and name nothing.
  if (transfer.final_head) return size * count;
  std::string_view line = without_line_end(std::string_view(data, size * count));
  if (line.starts_with("HTTP/")) {
    transfer.awaiting_answer = false;
    // A new answer (after a 1xx) replaces what came before.
    transfer.headers.clear();
    transfer.declared_lengths.clear();
    transfer.http1 = line.starts_with("HTTP/1.");
    auto blank = line.find(' ');
    transfer.status =
        blank == std::string_view::npos
            ? 0
            : std::strtol(std::string(line.substr(blank + 1, 3)).c_str(), nullptr, 10);
  } else if (line.empty()) {
    transfer.final_head = transfer.status >= 200;
    // Ending the transfer here also closes the connection, whose next bytes could otherwise be
    // taken for the next answer.
    if (transfer.final_head && !begin_body(transfer)) return 0;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    transfer.headers.push_back(
        {std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1)))});
    const Header& header = transfer.headers.back();
    if (same_field_name(header.name, "Content-Length")) {
      if (auto length = length_of(header.value)) transfer.declared_lengths.push_back(*length);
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
  return transfer.body.take({data, bytes}) ? bytes : 0;  // 0 ends the transfer
}

template <class Value>
void set(CURL* handle, CURLoption option, Value value) {
  if (curl_easy_setopt(handle, option, value) != CURLE_OK) {
    throw std::runtime_error("HTTP client option refused: " + std::to_string(option));
  }
}

// Redirects are followed by the client's own rule (redirects.hpp), one transfer each, so
// libcurl follows none.
void apply_service_settings(CURL* handle, std::string_view scheme,
                            std::chrono::milliseconds timeout) {
  set(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  set(handle, CURLOPT_NOSIGNAL, 1L);
  set(handle, CURLOPT_USERAGENT, kUserAgent);
  set(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeout.count()));
  set(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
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

// libcurl reads a form through these, and would rewind it before sending it again on a
// fresh connection (which before_sending refuses).
std::size_t read_form(char* out, std::size_t size, std::size_t count, void* user) {
  return static_cast<MultipartBody*>(user)->read({out, size * count});
}

int seek_form(void* user, curl_off_t offset, int origin) {
  auto& form = *static_cast<MultipartBody*>(user);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  return form.seek(static_cast<std::uint64_t>(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// The method, and the body: a form read piece by piece by libcurl, or JSON text, which libcurl
// reads where it is, or none.
void apply_method(CURL* handle, const std::string& method, const std::string* body,
                  MultipartBody* form, HeaderList& headers) {
  if (method == "GET" && !form && !body) {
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
    set(handle, CURLOPT_READDATA, form);
    set(handle, CURLOPT_SEEKFUNCTION, &seek_form);
    set(handle, CURLOPT_SEEKDATA, form);
    form->seek(0);  // the same form goes whole to each address a redirect names
    return;
  }
  static const std::string no_body;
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

}  // namespace

struct Client::Impl {
  // One easy handle per client: libcurl keeps its connections open between transfers.
  std::unique_ptr<CURL, EasyDeleter> handle;
  std::chrono::milliseconds total_timeout;
  std::size_t max_body_bytes;
  BodyBudget* budget;  // the call's, shared with its other clients; none for most

  // Sends what the hop says of `request` (whose form is `form`): the hop's method, the
  // request's body when the hop takes it, its key when the hop takes it. Reads the answer as it
  // comes, following nothing.
  Expected<Response, std::string> transfer(const Request& request, MultipartBody* form,
                                           const Hop& hop, std::chrono::milliseconds timeout);
};

Client::Client() : Client(kTotalTimeout, kMaxAnswerBodyBytes, nullptr) {}

Client::Client(std::chrono::milliseconds total_timeout, std::size_t max_body_bytes,
               BodyBudget* budget) {
  ensure_curl_initialised();
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) throw std::runtime_error("HTTP client set-up failed");
  impl_ = std::make_unique<Impl>(Impl{std::move(handle), total_timeout, max_body_bytes, budget});
}

Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

Expected<Response, SendFailure> Client::send(const Request& request) {
  std::string scheme;
  if (auto address = parse_address(request.url, scheme); !address) {
    return unexpected(SendFailure{std::move(address).error()});
  }
  if (request.bearer && !allowed_in_header(*request.bearer)) {
    // The key itself never goes into the text.
    return unexpected(SendFailure{
        "error building request: the API key cannot be sent as a header value (it holds a "
        "line break or another control character)"});
  }
  // One form for every hop: a request sent again keeps its boundary.
  std::optional<MultipartBody> form;
  if (!request.form.empty()) form.emplace(request.form);
  return follow_redirects(request, impl_->total_timeout, [&](const Hop& hop, auto time_left) {
    return impl_->transfer(request, form ? &*form : nullptr, hop, time_left);
  });
}

Expected<Response, std::string> Client::Impl::transfer(const Request& request, MultipartBody* form,
                                                       const Hop& hop,
                                                       std::chrono::milliseconds timeout) {
  std::string scheme;
  auto address = parse_address(hop.url, scheme);
  if (!address) return unexpected(std::move(address).error());
  CURL* easy = handle.get();
  // Reset keeps the connection cache; every option is set anew.
  curl_easy_reset(easy);
  set(easy, CURLOPT_CURLU, address->get());
  apply_service_settings(easy, scheme, timeout);

  HeaderList headers;
  append(headers, kAppVersionHeader);
  append(headers, "Accept: */*");
  append(headers, "Expect:");  // large uploads go at once, no wait for 100-continue
  // No coding is asked for, but one that a service or a cache applies all the same is undone
  // here (answer_body.hpp), not by libcurl, whose decoders take a coded stream cut short as
  // whole.
  set(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  if (request.bearer && hop.with_key) append(headers, "Authorization: Bearer " + *request.bearer);
  const std::string* json = hop.with_body && request.json ? &*request.json : nullptr;
  apply_method(easy, hop.method, json, hop.with_body ? form : nullptr, headers);
  set(easy, CURLOPT_HTTPHEADER, headers.get());

  Transfer transfer(max_body_bytes, budget);
  set(easy, CURLOPT_HEADERFUNCTION, &on_header);
  set(easy, CURLOPT_HEADERDATA, &transfer);
  set(easy, CURLOPT_WRITEFUNCTION, &on_body);
  set(easy, CURLOPT_WRITEDATA, &transfer);
  set(easy, CURLOPT_PREREQFUNCTION, &before_sending);
  set(easy, CURLOPT_PREREQDATA, &transfer);

  const CURLcode outcome = curl_easy_perform(easy);
  // Nothing of this request may outlive it inside the handle (the key is in `headers`).
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_CURLU, nullptr);

  if (outcome == CURLE_OUT_OF_MEMORY && transfer.status != 0 && !transfer.final_head) {
    // libcurl refuses a line of a head past its limit as if memory ran out.
    return unexpected(sending_failure("the head of a " + std::to_string(transfer.status) +
                                      " answer is too long: its Location or another line "
                                      "passes 100 KB"));
  }
  if (outcome != CURLE_OK && !transfer.final_head) {
    return unexpected(
        sending_failure(curl_easy_strerror(transfer.resend_refused ? CURLE_GOT_NOTHING : outcome)));
  }
  const bool whole = outcome == CURLE_OK || transfer.body.read_enough();
  Response response{.status = transfer.status, .headers = std::move(transfer.headers)};
  if (auto failure = transfer.body.failure(whole)) {
    response.body_error = "error reading response body: " + *failure;
  } else if (!whole) {
    response.body_error =
        std::string("error reading response body: ") + curl_easy_strerror(outcome);
  } else {
    response.body = transfer.body.hand_over();
  }
  response.unframed_body = transfer.unframed_body;
  return response;
}

Client new_client() { return Client(); }

Client new_client_within(BodyBudget& budget, std::size_t max_body_bytes) {
  return Client(kTotalTimeout, max_body_bytes, &budget);
}

Client new_client_with_total_timeout(std::chrono::milliseconds total_timeout) {
  return Client(total_timeout, kMaxAnswerBodyBytes, nullptr);
}

Client new_client_with_body_limit(std::size_t max_body_bytes) {
  return Client(kTotalTimeout, max_body_bytes, nullptr);
}

}  // namespace varaza::http
