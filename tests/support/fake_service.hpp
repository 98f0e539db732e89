#pragma once
// A real HTTP/1.1 server on 127.0.0.1 (an ephemeral port) standing in for the service.
// Each test scripts its answers and reads back every request it received.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varaza::testing {

struct RecordedRequest {
  std::string method;
  std::string raw_path;  // request target exactly as sent, query included
  // In order, names as sent; each value as sent after the blanks that follow the colon.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // de-chunked
  // First header of that name (case-insensitive), or "" (has_header tells absence).
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct ScriptedAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>>
      headers;  // e.g. {"Content-Type","application/json"}
  std::string body;
  std::chrono::milliseconds delay{0};  // before the head is sent
  bool cut_body_short = false;         // promise the full length, send half, close
  bool close_without_answer = false;   // read the request, then close
  // When not empty, sent exactly as written instead of an answer made of the fields above:
  // for what they cannot say (interim heads, chunked bodies with trailers).
  std::string raw;
  bool close_after = false;  // end the connection once the answer is sent
};

class FakeService {
 public:
  FakeService();  // starts listening at once
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  std::string url() const;  // "http://127.0.0.1:<port>"
  std::uint16_t port() const;

  // Requests whose method and path (query excluded) match get these answers in turn;
  // the last one repeats. Unscripted requests get 404 with an empty body.
  void on(std::string method, std::string path, std::vector<ScriptedAnswer> answers);
  void on(std::string method, std::string path, ScriptedAnswer answer) {
    on(std::move(method), std::move(path), std::vector<ScriptedAnswer>{std::move(answer)});
  }

  std::vector<RecordedRequest> requests() const;
  // How many TCP connections were accepted so far (shows connection reuse).
  std::size_t connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A JSON answer: status, Content-Type application/json, body.
ScriptedAnswer json_answer(int status, std::string body);

// The address of a service that is gone: a port of 127.0.0.1 no one listens on any more.
std::string closed_address();

}  // namespace varaza::testing
