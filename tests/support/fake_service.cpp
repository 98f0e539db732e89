#include "support/fake_service.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

namespace varaza::testing {
namespace {

// Compares ASCII case-insensitively, and unequal lengths compare false: "Content-Length" matches
// "content-length" but not "Content-Length2". The cast to unsigned char keeps tolower defined for
// bytes above 127.
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Strips spaces and tabs from both ends only; " \tclose " gives "close", and an all-blank value
// becomes empty.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Buffered reading from one connection; every read gives up once the socket is shut.
class Connection {
 public:
  // Does not close the descriptor; serve does that after the last read.
  explicit Connection(int fd) : fd_(fd) {}

  // One line without its CR LF, or none when the peer closed first.
  std::optional<std::string> line() {
    for (;;) {
      // Bytes after the first CR LF stay buffered for the next line or body read, so pipelined
      // requests are kept.
      auto end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        std::string text = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return text;
      }
      // A bare LF never ends a line; reading goes on until CR LF or end of stream, and a partial
      // last line is dropped.
      if (!fill()) return std::nullopt;
    }
  }

  // A large body is gathered in place and handed over whole, so the fake holds it once.
  std::optional<std::string> bytes(std::size_t count) {
    // Reserving the full count up front lets fill append without repeated reallocation.
    if (buffer_.size() < count) buffer_.reserve(count);
    while (buffer_.size() < count) {
      if (!fill()) return std::nullopt;
    }
    // When the buffer holds exactly the body, it is moved out and left empty instead of copied.
    if (buffer_.size() == count) return std::exchange(buffer_, {});
    std::string out = buffer_.substr(0, count);
    buffer_.erase(0, count);
    return out;
  }

  bool send_all(std::string_view data) const {
    while (!data.empty()) {
      // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE,
      // which would end the test process.
      ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      // A zero-byte send also counts as failure, so the loop cannot spin.
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

 private:
  bool fill() {
    char chunk[16384];
    for (;;) {
      // Each call appends at most one recv's worth, up to 16384 bytes, and callers loop until they
      // have enough. A return of 0 (peer closed, or socket shut by the destructor) or an error
      // other than EINTR ends reading.
      ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
  }

  int fd_;
  std::string buffer_;
};

// Concatenates chunk data. Each size line is hexadecimal with any ';' extension dropped, so
// "1a;x=y" reads 26 bytes. A zero size ends the data.
std::optional<std::string> read_chunked(Connection& in) {
  std::string body;
  for (;;) {
    auto size_line = in.line();
    if (!size_line) return std::nullopt;
    std::size_t size = 0;
    try {
      // stoul throws on a size line with no leading hex digit, and that ends the connection
      // through nullopt.
      size = std::stoul(size_line->substr(0, size_line->find(';')), nullptr, 16);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (size == 0) break;
    auto data = in.bytes(size);
    // The line read after the data consumes the CR LF closing the chunk; its content is not
    // checked.
    if (!data || !in.line()) return std::nullopt;
    body += *data;
  }
  // Trailer fields up to the blank line.
  for (;;) {
    auto trailer = in.line();
    if (!trailer) return std::nullopt;
    // Trailer fields are read and discarded; only the body is returned.
    if (trailer->empty()) return body;
  }
}

// One request, or none when the connection ended (or spoke something else than HTTP/1.1).
std::optional<RecordedRequest> read_request(Connection& in) {
  // Empty lines before the request line are skipped.
  auto request_line = in.line();
  while (request_line && request_line->empty()) request_line = in.line();
  if (!request_line) return std::nullopt;
  RecordedRequest request;
  // The method runs up to the first blank, and the target lies between the first and last blank.
  // "GET /a?b=1 HTTP/1.1" gives method GET and raw_path "/a?b=1". Fewer than two blanks ends the
  // connection, and the text after the last blank is not kept.
  auto first_blank = request_line->find(' ');
  auto last_blank = request_line->rfind(' ');
  if (first_blank == std::string::npos || last_blank == first_blank) return std::nullopt;
  request.method = request_line->substr(0, first_blank);
  request.raw_path = request_line->substr(first_blank + 1, last_blank - first_blank - 1);
  for (;;) {
    auto header_line = in.line();
    if (!header_line) return std::nullopt;
    if (header_line->empty()) break;
    // A header line without a colon ends the connection. The name is kept as sent, and trailing
    // blanks of the value stay.
    auto colon = header_line->find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string_view value(*header_line);
    value.remove_prefix(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    request.headers.emplace_back(header_line->substr(0, colon), std::string(value));
  }
  return request;
}

std::optional<std::string> read_body(Connection& in, const RecordedRequest& request) {
  // Chunked transfer takes precedence over Content-Length; with neither, the body is empty.
  if (same_name(trim_blanks(request.header("Transfer-Encoding")), "chunked")) {
    return read_chunked(in);
  }
  if (!request.has_header("Content-Length")) return std::string();
  std::size_t length = 0;
  try {
    // A length not starting with a digit makes stoul throw, which ends the connection.
    length = std::stoul(std::string(trim_blanks(request.header("Content-Length"))));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Blocks until that many bytes arrive, or gives nullopt if the peer closes first.
  return in.bytes(length);
}

std::string path_of(std::string_view raw_path) {
  // Cuts at the first '?', so "/items?page=2" gives "/items"; a target without '?' is returned
  // whole.
  return std::string(raw_path.substr(0, raw_path.find('?')));
}

std::string answer_head(const ScriptedAnswer& answer, std::size_t content_length) {
  // The reason phrase is deliberately not the standard one: clients must not rely on it.
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\n";
  // Content-Length is added only when no scripted header has that name in any letter case, so a
  // scripted length is sent unchanged. For status 200, body "{}" and no headers, the head is
  // "HTTP/1.1 200 Scripted", "Content-Length: 2", then a blank line, each ending in CR LF.
  bool has_length = false;
  for (const auto& [name, value] : answer.headers) {
    head += name + ": " + value + "\r\n";
    has_length = has_length || same_name(name, "Content-Length");
  }
  if (!has_length) head += "Content-Length: " + std::to_string(content_length) + "\r\n";
  head += "\r\n";
  return head;
}

// next counts answers already served and keeps growing past the end; answer_for clamps it to the
// last answer.
struct Script {
  std::vector<ScriptedAnswer> answers;
  std::size_t next = 0;
};

}  // namespace

// Scans in sent order; the first case-insensitive match wins, and an absent header yields an empty
// string.
std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return {};
}

bool RecordedRequest::has_header(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& entry) { return same_name(entry.first, name); });
}

struct FakeService::Impl {
  int listen_fd = -1;
  std::uint16_t port = 0;
  std::thread acceptor;

  // Guards every field below.
  mutable std::mutex mutex;
  std::condition_variable stopping_changed;
  bool stopping = false;
  std::map<std::pair<std::string, std::string>, Script> scripts;
  std::vector<RecordedRequest> requests;
  // Counts accepted connections and never decreases when they close.
  std::size_t accepted = 0;
  // Sockets still being served, so the destructor can shut them and unblock their workers.
  std::set<int> open_fds;
  std::vector<std::thread> workers;

  void accept_loop() {
    for (;;) {
      int fd = ::accept(listen_fd, nullptr, nullptr);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // the listening socket was shut down
      }
      // Disabling Nagle's algorithm sends each small answer at once instead of delaying it.
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard lock(mutex);
      // Checked under the lock the destructor takes to set stopping, so no worker starts after
      // that; the new socket is closed instead.
      if (stopping) {
        ::close(fd);
        return;
      }
      ++accepted;
      open_fds.insert(fd);
      // Each connection gets its own thread, joined only in the destructor.
      workers.emplace_back([this, fd] { serve(fd); });
    }
  }

  ScriptedAnswer answer_for(const RecordedRequest& request) {
    std::lock_guard lock(mutex);
    // Every request is recorded, matched or not, before the answer is chosen.
    requests.push_back(request);
    auto found = scripts.find({request.method, path_of(request.raw_path)});
    if (found == scripts.end() || found->second.answers.empty()) {
      // A script registered with an empty list also gets this 404.
      return ScriptedAnswer{.status = 404};
    }
    Script& script = found->second;
    // With answers A and B, the first request gets A and the second B. Every later one gets B
    // again, since min(next, 1) stays 1.
    ScriptedAnswer answer = script.answers[std::min(script.next, script.answers.size() - 1)];
    ++script.next;
    return answer;
  }

  // Waits `delay` unless the service is being stopped; false when stopping.
  bool wait(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex);
    // wait_for returns the predicate's value, which is true once stopping is set. The destructor's
    // notify therefore cuts the wait short and false comes back; a full delay gives true.
    return !stopping_changed.wait_for(lock, delay, [this] { return stopping; });
  }

  // Answers one request; false when the connection is to end.
  bool answer_one(Connection& in) {
    auto request = read_request(in);
    if (!request) return false;
    // The interim 100 Continue goes out before the body is read, so a client waiting for it goes
    // on to send the body.
    if (same_name(trim_blanks(request->header("Expect")), "100-continue") &&
        !in.send_all("HTTP/1.1 100 Continue\r\n\r\n")) {
      return false;
    }
    auto body = read_body(in, *request);
    if (!body) return false;
    request->body = std::move(*body);
    // The answer is a copy, so on() may replace the script meanwhile without changing this reply.
    const ScriptedAnswer answer = answer_for(*request);
    // The request is already recorded, so tests still see it, though the client gets no reply.
    if (answer.close_without_answer) return false;
    if (answer.delay.count() > 0 && !wait(answer.delay)) return false;
    if (!answer.raw.empty()) {
      if (!in.send_all(answer.raw)) return false;
    } else if (answer.cut_body_short) {
      // The head announces the full length, but only the first half (rounded down) follows, e.g. 5
      // bytes of a 10-byte body. The connection ends whatever the send result.
      in.send_all(answer_head(answer, answer.body.size()) +
                  answer.body.substr(0, answer.body.size() / 2));
      return false;
    } else if (!in.send_all(answer_head(answer, answer.body.size()) + answer.body)) {
      return false;
    }
    // Keeps the connection for the next request unless the script or the client's "Connection:
    // close" ends it.
    return !answer.close_after && !same_name(trim_blanks(request->header("Connection")), "close");
  }

  // Runs on a worker thread until a request cannot be read, a send fails or an answer ends the
  // connection.
  void serve(int fd) {
    Connection in(fd);
    while (answer_one(in)) {
    }
    // The descriptor leaves open_fds and is closed under the lock, so the destructor never shuts a
    // number already closed and reused.
    std::lock_guard lock(mutex);
    open_fds.erase(fd);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
};

FakeService::FakeService() : impl_(std::make_unique<Impl>()) {
  impl_->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl_->listen_fd < 0) throw std::runtime_error("fake service: socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname then reads back which one.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(impl_->listen_fd, 64) != 0 ||
      ::getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(impl_->listen_fd);
    throw std::runtime_error("fake service: cannot listen on 127.0.0.1");
  }
  impl_->port = ntohs(address.sin_port);
  // The thread holds the raw Impl pointer, which stays valid because the destructor joins this
  // thread before impl_ is freed.
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

FakeService::~FakeService() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    // Shutting each open socket makes blocked recv calls in workers return 0, so their loops end.
    for (int fd : impl_->open_fds) ::shutdown(fd, SHUT_RDWR);
  }
  // Wakes workers sleeping in a scripted delay, so they give up instead of answering.
  impl_->stopping_changed.notify_all();
  ::shutdown(impl_->listen_fd, SHUT_RDWR);
  // The listener was shut just above, so the blocked accept fails and this join returns.
  impl_->acceptor.join();
  ::close(impl_->listen_fd);
  // No worker is added once the acceptor has ended.
  for (auto& worker : impl_->workers) worker.join();
}

std::string FakeService::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::uint16_t FakeService::port() const { return impl_->port; }

// Replacing the script for the same method and path restarts it at the first answer.
void FakeService::on(std::string method, std::string path, std::vector<ScriptedAnswer> answers) {
  std::lock_guard lock(impl_->mutex);
  impl_->scripts[{std::move(method), std::move(path)}] = Script{std::move(answers), 0};
}

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy taken under the lock; later requests do not change it.
  return impl_->requests;
}

std::size_t FakeService::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->accepted;
}

ScriptedAnswer json_answer(int status, std::string body) {
  return ScriptedAnswer{
      .status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// The service is destroyed when this returns, so its listener is closed. The address then refuses
// connections unless another socket takes the port.
std::string closed_address() {
  const FakeService gone;
  return gone.url();
}

}  // namespace varaza::testing
