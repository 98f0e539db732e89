#pragma once
// Spreads independent items over a few threads for one step of a detection.
#include <cstddef>
#include <functional>

namespace varaza::face {

// Calls body(item, worker) for every item in [0, count) on at most `workers` threads, the
// calling one among them, with worker in [0, workers); returns when every item is done. Items
// are handed out one at a time, in order. If threads cannot be started, fewer do the work. The
// first exception a body throws stops the handing out and is rethrown here.
void for_each_parallel(std::size_t count, std::size_t workers,
                       const std::function<void(std::size_t item, std::size_t worker)>& body);

}  // namespace varaza::face
