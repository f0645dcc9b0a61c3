#pragma once
// For tests that stop a run by a signal and go on: the received request forgotten.
// The program, which ends once it handled one, never calls this.
namespace zw::platform {

void ResetStopSignal();

}  // namespace zw::platform
