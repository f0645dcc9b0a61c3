#pragma once
// A power control that only counts the requests: no test ever powers off.
#include "common/platform/services/power.h"

namespace zw::test {

class FakePower : public platform::PowerControl {
 public:
  bool PowerOff() override {
    ++calls;
    return true;
  }
  int calls = 0;
};

}  // namespace zw::test
