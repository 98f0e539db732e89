// A send moved by answers an attacker writes. The input's first byte chooses the move's status,
// the method, whether the request has the key and whether it may follow elsewhere; its next
// line is the first address, each further line the Location of the next answer (the answer
// after the last is a 200). Whatever they hold, no hop with the key leaves the first address,
// none that may not follow elsewhere leaves it at all, no hop's address holds a user name or
// password, and no failure text shows a Location that holds one as it was written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/redirects.hpp"

namespace {

using varaza::http::Hop;
using varaza::http::Request;
using varaza::http::Response;

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < 16) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The "user:password@" an address writes, or "" when it holds none.
std::string userinfo_of(const std::string& address) {
  const std::string shown = varaza::http::shown_address(address);
  if (shown == address) return {};
  const std::size_t start = address.find("//") + 2;
  return address.substr(start, address.size() - shown.size());
}

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr long kStatuses[] = {301, 302, 303, 307, 308};
  const std::uint8_t choice = data[0];
  const std::vector<std::string> lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  Request request{.method = choice & 0x08 ? "POST" : "GET",
                  .url = lines.front(),
                  .reads_answer = (choice & 0x10) != 0,
                  .may_follow_elsewhere = (choice & 0x20) != 0};
  if (choice & 0x40) request.bearer = "key";
  if (request.method == "POST") request.json = "{}";

  std::size_t hops = 0;
  const auto send_once = [&](const Hop& hop,
                             std::chrono::milliseconds) -> varaza::Expected<Response, std::string> {
    const bool home = varaza::http::keeps_key(request.url, hop.url);
    require(!hop.with_key || hops == 0 || home);
    require(!request.bearer || request.may_follow_elsewhere || home || hops == 0);
    require(hops == 0 || userinfo_of(hop.url).empty());
    ++hops;
    if (hops >= lines.size()) return Response{.status = 200};
    return Response{.status = kStatuses[choice % 5], .headers = {{"Location", lines[hops]}}};
  };
  auto outcome = varaza::http::follow_redirects(request, std::chrono::seconds(10), send_once);
  // A Location holding a user name or password is never shown as it was written, but where
  // another Location, shown as it may be, holds the same bytes.
  if (!outcome) {
    std::string text = outcome.error().text;
    std::vector<std::string> shown;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      shown.push_back(varaza::http::shown_address(lines[i]));
    }
    std::sort(shown.begin(), shown.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& legitimate : shown) {
      for (std::size_t at;
           !legitimate.empty() && (at = text.find(legitimate)) != std::string::npos;) {
        text.erase(at, legitimate.size());
      }
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
      require(userinfo_of(lines[i]).empty() || text.find(lines[i]) == std::string::npos);
    }
  }
  return 0;
}
