/*
 * Takes room without a lock: a compare-and-swap loop refuses any take past the limit, then raises
 * the recorded peak.
 */
#include "http_client/body_budget.hpp"

namespace varaza::http {

bool BodyBudget::take(std::size_t bytes) {
  std::size_t before = taken_.load();
  do {
    // Written as a subtraction so the sum cannot overflow.
    if (bytes > limit_ - before) return false;
  } while (!taken_.compare_exchange_weak(before, before + bytes));
  const std::size_t now = before + bytes;
  std::size_t highest = peak_.load();
  while (now > highest && !peak_.compare_exchange_weak(highest, now)) {
  }
  return true;
}

}  // namespace varaza::http
