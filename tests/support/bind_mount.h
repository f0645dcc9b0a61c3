#pragma once
// A bind mount inside a test's own temporary tree (mount --bind), undone when the
// object goes away, however the test ends. Needs root and a mount namespace that
// allows it; Ready() says whether it was made, Why() why not (for GTEST_SKIP).
#include <string>

namespace zw::test {

class BindMount {
 public:
  BindMount(const std::string& folder, const std::string& at);
  ~BindMount();
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  bool Ready() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  std::string at_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace zw::test
