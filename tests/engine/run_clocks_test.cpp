// The progress clock `Zeit` and the scan's last-visit time belong to the program run:
// a new run does not reset them.
#include <gtest/gtest.h>

#include "engine/run_context.h"
#include "engine/scan.h"
#include "engine/transfer.h"
#include "engine_fixture.h"

namespace zw {
namespace {

TEST(RunClocks, AreKeptFromOneRunToTheNext) {
  test::EngineFixture f;
  f.clock = test::At(0);
  EXPECT_TRUE(ProgressDue(f.ctx));  // the first after program start
  SecondsSinceLastVisit(f.ctx);

  // The next run, half a second later, in a fresh context on the same state.
  RunContext next = f.ContextFor(f.host, f.ctx.fs);
  next.now = [&] { return test::At(0.5); };
  EXPECT_FALSE(ProgressDue(next)) << "the last progress text was shown half a second ago";
  EXPECT_NEAR(SecondsSinceLastVisit(next), 0.5, 1e-3);
  next.now = [&] { return test::At(1.6); };
  EXPECT_TRUE(ProgressDue(next));
  EXPECT_EQ(f.state.Zeit, test::At(1.6));
}

}  // namespace
}  // namespace zw
