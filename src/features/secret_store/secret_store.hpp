#pragma once
// The account's API key in the desktop's secret store (libsecret), under a schema named
// after the application's identifier (VARAZA_IDENTIFIER), behind two commands:
// `read_api_key` {} → the key or null, and `store_api_key` {apiKey} → null (an empty key
// removes the entry). The key is never logged and never part of an error.
#include <chrono>
#include <string>

#include "json/record.hpp"
#include "runtime/reply.hpp"

namespace varaza::secret_store {

struct ReadApiKeyArgs {
  static auto json_fields() { return std::tuple{}; }
};

struct StoreApiKeyArgs {
  std::string apiKey;
  static auto json_fields() { return std::tuple{json::field("apiKey", &StoreApiKeyArgs::apiKey)}; }
};

// How long an answer may take. A read answers null when the store is missing, locked or
// slow, so the page never waits on it; a store that has not completed in time (a keyring
// that asks for its password with nobody to answer, say) is abandoned as failed.
inline constexpr std::chrono::milliseconds kReadDeadline{900};
inline constexpr std::chrono::milliseconds kStoreDeadline{4000};

// Both return at once and answer from the store's own thread; stores are applied one after
// another in call order, and a read made while stores are pending answers the last key
// given to them. Pending stores finish (or are abandoned) before runtime::shutdown ends
// the pools, so before the process ends.
void read_api_key(ReadApiKeyArgs args, runtime::Reply reply);
void store_api_key(StoreApiKeyArgs args, runtime::Reply reply);

}  // namespace varaza::secret_store
