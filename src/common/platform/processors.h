#pragma once
// How many processors this process may run on.
namespace zw::platform {

// The processors of the process's affinity mask (so that taskset and cgroup cpusets
// are honoured); at least 1.
unsigned UsableProcessors();

}  // namespace zw::platform
