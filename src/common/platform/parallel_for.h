#pragma once
// A small pool of worker threads for loops whose iterations are independent system
// calls (the stat and xattr reads of a folder's entries), so that their latencies
// overlap. Results stay in index order; the caller does everything else.
#include <cstddef>
#include <functional>

namespace zw::platform {

// Runs body(begin, end) over [0, count) in chunks of at least minChunk indices, on the
// pool and on the calling thread, and returns when every chunk is done. body runs
// concurrently on disjoint ranges. Small loops, machines with one processor, and a
// call while the pool is busy with another caller run on the calling thread alone.
void ParallelFor(std::size_t count, std::size_t minChunk,
                 const std::function<void(std::size_t begin, std::size_t end)>& body);

}  // namespace zw::platform
