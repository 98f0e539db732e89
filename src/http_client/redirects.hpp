#pragma once
// The client's redirect rule: what is sent after an answer that moves a request (at most 10
// in a row; one more fails the send), and where the key goes.
//
//   answer            with a body (POST, PUT)       without one (DELETE)        a GET
//   301 302 307 308   the same request, body whole  the same request            the same GET
//   303               done: a GET of no body to the new address when the        the same GET
//                     caller reads the answer, else nothing more
//   any other         nothing more: it is the answer
//
// A request once answered 303 is never sent again, whatever follows: every later hop is the GET
// of no body. The key goes only as long as every address so far has the first one's scheme,
// host and port (http to https included): once a hop has gone elsewhere, no later hop of that
// send carries it, whatever address it names, the first one included. An answer so received
// carries the address it came from, also for a request that has no key.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "http_client/message.hpp"
#include "result/expected.hpp"

namespace varaza::http {

// Whether a request that went with the key to `first` may take it on to `next`: they share
// scheme, host and port (letter case aside, a default port written or not, an IPv6 host however
// it is written). An address that cannot be read keeps nothing.
bool keeps_key(std::string_view first, std::string_view next);

// One request of a send, as it goes to one address: the caller's request under its own method
// with its body, or the GET of no body that reads a 303's answer; with the key or without.
struct Hop {
  std::string url;
  std::string method;
  bool with_body = true;
  bool with_key = true;
};

// An answer that moves the request: a 301, 302, 307 or 308 naming a Location, or any 303.
struct SentElsewhere {
  long status = 0;
  std::string location;  // as the answer wrote it; may be empty for a 303
};

// What one request to one address ends in.
using Reply = std::variant<Response, SentElsewhere>;

Reply reply_of(Response answer);

// The client's text for a request that got no answer.
std::string sending_failure(std::string_view cause);

// Sends the hop, following nothing, within `time_left`: its answer as it came, or the client's
// text.
using SendOnce = std::function<Expected<Response, std::string>(
    const Hop& hop, std::chrono::milliseconds time_left)>;

// `request` sent through `send_once` and moved as the table says, within 10 redirects and
// `total_timeout` in all.
Expected<Response, SendFailure> follow_redirects(const Request& request,
                                                 std::chrono::milliseconds total_timeout,
                                                 const SendOnce& send_once);

}  // namespace varaza::http
