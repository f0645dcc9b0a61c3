#pragma once
// The GVfs network drive (see network_drive.h); one object per process is enough
// (SystemNetworkDrive), tests make their own with a short bound.
#include <chrono>
#include <functional>
#include <memory>

#include "common/platform/services/network_drive.h"

namespace zw::platform {

class GvfsNetworkDrive final : public NetworkDrive {
 public:
  explicit GvfsNetworkDrive(std::chrono::milliseconds callBound);
  ~GvfsNetworkDrive() override;
  GvfsNetworkDrive(const GvfsNetworkDrive&) = delete;
  GvfsNetworkDrive& operator=(const GvfsNetworkDrive&) = delete;

  NetworkResult Connect(const std::string& remote, const std::string& localName,
                        const std::string& user, const std::string& password) override;
  NetworkResult Disconnect(const std::string& localName) override;

 private:
  // The mount of uri and the letter's link to its local folder; a mount made here is
  // undone when the link cannot be made.
  // Runs work with the letter's link name while this object is not busy otherwise and
  // holds the lock of the drive users' files, within the object's own GLib context.
  NetworkResult WithDriveLock(const std::string& localName,
                              const std::function<NetworkResult(const std::string&)>& work);
  NetworkResult MountAndLink(const std::string& uri, const std::string& name,
                             const std::string& user, const std::string& password);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zw::platform
