#pragma once
// The credential store in the desktop's keyring (the Secret Service) through
// QtKeychain, service "Zwilling". Never a plain-text fallback: without a keyring
// nothing is stored. Each call waits for its job in a local event loop, so it needs a
// QCoreApplication but no display.
#include "persistence/credential_store.h"

namespace zw::ui {

class KeychainStore : public CredentialStore {
 public:
  ReadResult Read(const std::string& key) override;
  WriteResult Write(const std::string& key, const std::string& password) override;
};

}  // namespace zw::ui
