// TLS against a local server with a certificate made here, and proxies named by the
// standard variables.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "http_client/http_client.hpp"
#include "support/fake_service.hpp"

namespace varaza::http {
namespace {

namespace fs = std::filesystem;
using testing::FakeService;
using testing::json_answer;

// Sets (or, with nullptr, removes) environment variables for one scope.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "varaza-tls-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A self-signed certificate for 127.0.0.1 only, made with the openssl tool.
void make_certificate(const fs::path& dir, const std::string& name) {
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
      "-nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
      "-keyout '" +
      (dir / (name + ".key")).string() + "' -out '" + (dir / (name + ".pem")).string() +
      "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// `openssl s_server -www` on 127.0.0.1 and a port of its own choosing.
class TlsServer {
 public:
  TlsServer(const fs::path& cert, const fs::path& key) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::execlp("openssl", "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert.c_str(),
               "-key", key.c_str(), "-www", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    output_ = out[0];
    // It names its port in a line "ACCEPT 127.0.0.1:<port>"; give up after a while.
    std::string text;
    pollfd ready{output_, POLLIN, 0};
    while (::poll(&ready, 1, 10'000) == 1) {
      char chunk[256];
      ssize_t got = ::read(output_, chunk, sizeof chunk);
      if (got <= 0) break;
      text.append(chunk, got);
      auto at = text.find("ACCEPT 127.0.0.1:");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        port_ = std::stoi(text.substr(at + 17));
        break;
      }
    }
  }
  ~TlsServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(output_);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int output_ = -1;
};

TEST(Tls, VerifiesAgainstTheTrustStoreNamedBySslCertFile) {
  TempDir dir;
  make_certificate(dir.path(), "server");
  make_certificate(dir.path(), "stranger");
  fs::create_directory(dir.path() / "empty");
  TlsServer server(dir.path() / "server.pem", dir.path() / "server.key");
  ASSERT_NE(server.port(), 0);
  const std::string by_ip = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  const std::string by_name = "https://localhost:" + std::to_string(server.port()) + "/";
  const std::string trusted = (dir.path() / "server.pem").string();
  const std::string stranger = (dir.path() / "stranger.pem").string();
  const std::string empty = (dir.path() / "empty").string();
  const std::string rejected =
      "error sending request: SSL peer certificate or SSH remote key was not OK";

  struct Case {
    std::string name, url;
    const char* cert_file;
    const char* cert_dir;
    std::string error;  // "" when the answer must arrive
  } cases[] = {
      {"trusted through SSL_CERT_FILE", by_ip, trusted.c_str(), empty.c_str(), ""},
      {"trusted, but not for that host name", by_name, trusted.c_str(), empty.c_str(), rejected},
      {"another certificate in the file", by_ip, stranger.c_str(), empty.c_str(), rejected},
      {"the system's store alone", by_ip, nullptr, nullptr, rejected},
  };
  for (const Case& c : cases) {
    ScopedEnv env{{"SSL_CERT_FILE", c.cert_file}, {"SSL_CERT_DIR", c.cert_dir},
                  {"CURL_CA_BUNDLE", nullptr},    {"https_proxy", nullptr},
                  {"HTTPS_PROXY", nullptr},       {"all_proxy", nullptr},
                  {"ALL_PROXY", nullptr}};
    Client client = new_client();
    auto response = client.send({.method = "GET", .url = c.url});
    if (c.error.empty()) {
      ASSERT_TRUE(response) << c.name << ": " << response.error().text;
      EXPECT_EQ(response->status, 200) << c.name;
    } else {
      ASSERT_FALSE(response) << c.name;
      EXPECT_EQ(response.error().text, c.error) << c.name;
    }
  }
}

// A forwarding proxy for plain http: one request per connection, passed on in origin form.
class ForwardingProxy {
 public:
  ForwardingProxy() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("proxy cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~ForwardingProxy() {
    ::shutdown(listen_fd_, SHUT_RDWR);
    thread_.join();
    ::close(listen_fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> request_lines() const {
    std::lock_guard lock(mutex_);
    return request_lines_;
  }

 private:
  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
  }

  void run() {
    for (int client; (client = ::accept(listen_fd_, nullptr, nullptr)) >= 0;) {
      forward(client);
      ::close(client);
    }
  }

  void forward(int client) {
    std::string head;
    char buffer[8192];
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      head.append(buffer, got);
    }
    const std::string line = head.substr(0, head.find("\r\n"));
    {
      std::lock_guard lock(mutex_);
      request_lines_.push_back(line);
    }
    // "GET http://127.0.0.1:<port>/path HTTP/1.1"
    const std::string target =
        line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
    const std::string authority = target.substr(7, target.find('/', 7) - 7);
    const std::string path = target.substr(7 + authority.size());
    const int port = std::stoi(authority.substr(authority.find(':') + 1));
    std::string forwarded = line.substr(0, line.find(' ')) + " " + path + " HTTP/1.1\r\n";
    std::string rest = head.substr(line.size() + 2);
    for (std::size_t at = 0, end; (end = rest.find("\r\n", at)) != at; at = end + 2) {
      std::string header = rest.substr(at, end - at);
      if (!header.starts_with("Proxy-Connection") && !header.starts_with("Connection")) {
        forwarded += header + "\r\n";
      }
    }
    forwarded += "Connection: close\r\n\r\n";
    int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(static_cast<std::uint16_t>(port));
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(upstream, forwarded.data(), forwarded.size(), MSG_NOSIGNAL) > 0) {
      for (ssize_t got; (got = ::recv(upstream, buffer, sizeof buffer, 0)) > 0;) {
        ::send(client, buffer, got, MSG_NOSIGNAL);
      }
    }
    ::close(upstream);
  }

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> request_lines_;
};

TEST(Proxy, FollowsTheStandardVariables) {
  FakeService service;
  service.on("GET", "/me", json_answer(200, R"({"ok":true})"));
  const std::string target = service.url() + "/me";
  struct Case {
    std::string name;
    std::vector<std::pair<const char*, std::string>> env;
    bool through_proxy;
  } cases[] = {
      {"upper-case HTTP_PROXY", {{"HTTP_PROXY", "{proxy}"}}, true},
      {"lower-case http_proxy", {{"http_proxy", "{proxy}"}}, true},
      {"ALL_PROXY", {{"ALL_PROXY", "{proxy}"}}, true},
      {"NO_PROXY exempts the host", {{"HTTP_PROXY", "{proxy}"}, {"NO_PROXY", "127.0.0.1"}}, false},
      {"HTTPS_PROXY is not for http", {{"HTTPS_PROXY", "{proxy}"}}, false},
  };
  for (const Case& c : cases) {
    ForwardingProxy proxy;
    ScopedEnv cleared{{"http_proxy", nullptr},  {"HTTP_PROXY", nullptr}, {"https_proxy", nullptr},
                      {"HTTPS_PROXY", nullptr}, {"all_proxy", nullptr},  {"ALL_PROXY", nullptr},
                      {"no_proxy", nullptr},    {"NO_PROXY", nullptr}};
    for (const auto& [name, value] : c.env) {
      ::setenv(name, value == "{proxy}" ? proxy.url().c_str() : value.c_str(), 1);
    }
    const std::size_t before = service.requests().size();
    Client client = new_client();
    auto response = client.send({.method = "GET", .url = target, .bearer = "k"});
    ASSERT_TRUE(response) << c.name << ": " << response.error().text;
    EXPECT_EQ(response->body, R"({"ok":true})") << c.name;
    ASSERT_EQ(service.requests().size(), before + 1) << c.name;
    EXPECT_EQ(service.requests().back().header("Authorization"), "Bearer k") << c.name;
    if (c.through_proxy) {
      EXPECT_EQ(proxy.request_lines(), std::vector<std::string>{"GET " + target + " HTTP/1.1"})
          << c.name;
    } else {
      EXPECT_TRUE(proxy.request_lines().empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace varaza::http
