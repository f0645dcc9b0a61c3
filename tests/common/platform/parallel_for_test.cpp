#include "common/platform/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zw::platform {
namespace {

// Every index is visited exactly once, whatever the sizes, also while other threads
// compete for the pool.
TEST(ParallelFor, VisitsEveryIndexOnceAlsoWithConcurrentCallers) {
  const auto check = [](std::size_t count, std::size_t minChunk) {
    std::vector<std::atomic<int>> hits(count);
    ParallelFor(count, minChunk, [&](std::size_t begin, std::size_t end) {
      ASSERT_LT(begin, end);
      ASSERT_LE(end, count);
      for (std::size_t i = begin; i < end; ++i) hits[i].fetch_add(1, std::memory_order_relaxed);
    });
    for (std::size_t i = 0; i < count; ++i)
      ASSERT_EQ(hits[i].load(), 1) << "index " << i << " of " << count;
  };
  for (std::size_t count : {0u, 1u, 15u, 31u, 32u, 33u, 100u, 1000u, 4097u})
    for (std::size_t minChunk : {0u, 1u, 16u, 5000u}) check(count, minChunk);

  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int round = 0; round < 200; ++round) check(64 + round, 8);
    });
  for (std::thread& caller : callers) caller.join();
}

}  // namespace
}  // namespace zw::platform
