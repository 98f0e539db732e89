#pragma once
// For tests of time-outs and of the body limit only: the service settings with a shorter
// total time-out, or a smaller body limit, so that a test need neither wait a minute nor
// send 256 MiB. Production code uses new_client().
#include <chrono>

#include "http_client/http_client.hpp"

namespace varaza::http {

Client new_client_with_total_timeout(std::chrono::milliseconds total_timeout);
Client new_client_with_body_limit(std::size_t max_body_bytes);

}  // namespace varaza::http
