#pragma once
// For tests of time-outs only: the service settings with a shorter total time-out, so a
// test need not wait a minute. Production code uses new_client().
#include <chrono>

#include "http_client/http_client.hpp"

namespace varaza::http {

Client new_client_with_total_timeout(std::chrono::milliseconds total_timeout);

}  // namespace varaza::http
