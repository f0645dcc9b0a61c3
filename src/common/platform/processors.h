#pragma once
// How many processors this process may run on.
namespace zw::platform {

// The processors of the affinity mask (so that taskset and cgroup pinning count),
// at least 1.
unsigned UsableProcessors();

}  // namespace zw::platform
