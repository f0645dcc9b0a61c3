#pragma once
// Test doubles of the network drive and the credential store: they record every call
// and answer what the test set. The drive can act out a server that never answers
// (it calls whileWaiting as the real one does while it waits, then times out) and a
// mount without a local folder (no FUSE).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/platform/services/network_drive.h"
#include "persistence/credential_store.h"

namespace zw::test {

class FakeNetworkDrive : public platform::NetworkDrive {
 public:
  struct Call {
    std::string remote;
    std::string localName;
    std::string user;
    std::string password;
  };

  platform::NetworkResult Connect(const std::string& remote, const std::string& localName,
                                  const std::string& user, const std::string& password) override {
    connects.push_back({remote, localName, user, password});
    for (int i = 0; i < waitsPerCall; ++i) {
      if (whileWaiting) whileWaiting();
      if (onWait) onWait();
    }
    if (failure != platform::NetworkFailure::None) return {failure, "fake", missing};
    mapped[localName] = remote;
    platform::NetworkResult connected;
    connected.passwordChecked = !passwordUnchecked;
    return connected;
  }
  platform::NetworkResult Disconnect(const std::string& localName) override {
    disconnects.push_back(localName);
    mapped.erase(localName);
    return {};
  }

  platform::NetworkFailure failure = platform::NetworkFailure::None;  // the answer of Connect
  std::string missing;             // what the failed answer says the system lacks
  bool passwordUnchecked = false;  // Connect finds the share mounted already
  int waitsPerCall = 0;
  std::function<void()> onWait;  // the test's look at the program while a call waits
  std::vector<Call> connects;
  std::vector<std::string> disconnects;
  std::map<std::string, std::string> mapped;  // local name -> remote, as connected
};

class FakeCredentialStore : public CredentialStore {
 public:
  ReadResult Read(const std::string& key) override {
    reads.push_back(key);
    if (unreachable) return {Status::Failed, "", "kein Schlüsselbund"};
    const auto it = entries.find(key);
    if (it == entries.end()) return {Status::NotFound, "", ""};
    return {Status::Ok, it->second, ""};
  }
  WriteResult Write(const std::string& key, const std::string& password) override {
    writes.push_back(key);
    if (unreachable) return {Status::Failed, "kein Schlüsselbund"};
    if (password.empty()) {
      entries.erase(key);
    } else {
      entries[key] = password;
    }
    return {};
  }

  bool unreachable = false;  // a locked or missing keyring
  std::map<std::string, std::string> entries;
  std::vector<std::string> reads;
  std::vector<std::string> writes;
};

}  // namespace zw::test
