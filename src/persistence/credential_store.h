#pragma once
// The protected per-user store of the network dialog's password (the desktop's
// keyring). Plain C++ so that command-line mode can use it; the implementation lives
// with the user interface (it needs Qt's event loop). A store that cannot be reached
// (no keyring, a locked one) answers Failed or NotFound and keeps nothing.
#include <string>

namespace zw {

class CredentialStore {
 public:
  enum class Status { Ok, NotFound, Failed };
  struct ReadResult {
    Status status = Status::NotFound;
    std::string password;
    std::string problem;  // why it failed; never holds a password
  };
  struct WriteResult {
    Status status = Status::Ok;
    std::string problem;
  };

  virtual ~CredentialStore() = default;
  virtual ReadResult Read(const std::string& key) = 0;
  // Replaces the entry; an empty password removes it.
  virtual WriteResult Write(const std::string& key, const std::string& password) = 0;
};

}  // namespace zw
