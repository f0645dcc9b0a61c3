#pragma once
// A whole run of the engine on real temporary trees, for the run driver's tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "common/platform/file_system.h"
#include "engine_fixture.h"
#include "support/temp_tree.h"

namespace zw::test {

// A whole run on real temporary trees: the folder "src" is chosen as the source,
// "dst" as the destination.
struct RunFixture : test::EngineFixture {
  explicit RunFixture(platform::FileSystem& fs = platform::RealFileSystem()) : EngineFixture(fs) {
    host.selected[0] = t.Path("src");
    host.selected[1] = t.Path("dst");
    t.MakeFolder("src");
    t.MakeFolder("dst");
    settings.Uebergeordneterorder = false;
  }
  std::string S(const std::string& rel) const { return t.Path("src/" + rel); }
  std::string D(const std::string& rel) const { return t.Path("dst/" + rel); }
  std::uint32_t Attrs(const std::string& path) {
    std::uint32_t a = 0;
    EXPECT_FALSE(ctx.fs.ReadAttributes(path, a));
    return a & 39;
  }
  // Everything in the log after the settings block.
  std::vector<std::string> Protocol() const {
    const std::vector<std::string> lines = Lines();
    return {lines.begin() + std::min<std::ptrdiff_t>(13, std::ssize(lines)), lines.end()};
  }
  TempTree t;
};

}  // namespace zw::test
