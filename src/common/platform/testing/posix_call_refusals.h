#pragma once
// For tests of the POSIX file system: system calls that older kernels or a seccomp
// filter refuse, taken as refused, so that the way the file system goes without them
// can be exercised on a kernel that has them. The program never calls these.
namespace zw::platform::posix {

// Whether getxattrat is taken as refused by the kernel, so that the fallback runs.
void RefuseGetxattrat(bool refused);
// Whether openat2 is taken as missing, so that the component walk runs.
void RefuseOpenat2(bool refused);
// Whether setxattrat, and linkat with AT_EMPTY_PATH, are taken as refused, so that
// the ways through /proc run.
void RefuseSetxattrat(bool refused);
void RefuseEmptyPathLink(bool refused);
// Whether each of them is taken as refused now (the probe made where still unknown).
bool GetxattratRefused();
bool SetxattratRefused();
bool EmptyPathLinkRefused();

}  // namespace zw::platform::posix
