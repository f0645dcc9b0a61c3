#pragma once
// SIGINT, SIGTERM and SIGHUP as a request to stop: an unattended batch ends its
// running job at the next polling point, runs no further job and still saves its log,
// instead of being killed halfway with nothing written.
namespace zw::platform {

void InstallStopSignalHandlers();
bool StopSignalReceived();

}  // namespace zw::platform
