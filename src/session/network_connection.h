#pragma once
// The network dialog's behaviour without its window: the connection of its share
// with the memory of the last attempt, the corrections on close, the password in the
// credential store, and the steps of its creation and destruction. The desktop
// dialog and command-line mode without a display both use it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/platform/services/network_drive.h"
#include "persistence/credential_store.h"
#include "persistence/form_state.h"
#include "persistence/network_options.h"

namespace zw {

struct Application;

inline constexpr std::string_view kNetworkConnectFailed =
    "Netzwerklaufwerk kann nicht verbunden werden!";
// The message of a failed connection; it names what the system lacks when that is
// known ("... Es fehlt: gvfs-fuse").
std::string ConnectFailedText(const platform::NetworkResult& result);
// The user-name text that means: no user configured.
inline constexpr std::string_view kNoUserName = "Benutzername";
// The credential store's service name.
inline constexpr std::string_view kCredentialService = "Zwilling";

// The store's key of the password of fields: the user and the share.
std::string CredentialKey(const NetworkOptions& fields);

class NetworkConnection {
 public:
  NetworkConnection(NetworkOptions& fields, platform::NetworkDrive& drive, CredentialStore* store)
      : fields_(fields), drive_(drive), store_(store) {}

  // Makes the mapping of the current fields; true when made or when no attempt was
  // needed (no user configured, or the same letter, user, password and path as last time).
  bool Connect();
  // Removes the mapping of the letter field's drive; forced.
  bool Disconnect();

  // Creation, after the fields were restored: the stored password (the field keeps
  // its content when there is none or the store cannot be read), then the memory of
  // the letter and the path. A problem of the store goes to storeNotice when set.
  void TakeStoredPassword();
  // Closing (every close): the letter becomes its first character and ":", one
  // trailing backslash of the path goes.
  void CloseCorrections();
  // Destruction, after the fields were saved: the password into the store when it
  // connected the share (empty removes the entry), then the mapping removed.
  void StorePasswordAndDisconnect();

  // The outcome of the last real attempt, for callers that can say more than the
  // message (standard error).
  const platform::NetworkResult& LastResult() const { return last_; }
  int Attempts() const { return attempts_; }

  std::function<void(const std::string&)> storeNotice;

 private:
  NetworkOptions& fields_;
  platform::NetworkDrive& drive_;
  CredentialStore* store_;
  // The memory of the last attempt.
  std::string Laufwerk;
  std::string Username;
  std::string Pass;
  std::string Pfad;
  // What the store held for the key read at creation; nullopt when it could not be read.
  std::optional<std::string> storedPassword_;
  std::string storedKey_;
  // The key and password of the last connection that succeeded.
  std::optional<std::pair<std::string, std::string>> connectedWith_;
  platform::NetworkResult last_;
  int attempts_ = 0;
};

// The dialog's creation steps of the persistence layer: fields restored, the stored
// password, the memory of the letter. The connection (step 5) is the caller's, so the
// desktop can show its window first: ConnectAtStart.
void NetworkFormCreate(Application& app, NetworkConnection& connection);
// Step 5 of the creation: connects; a failure shows the message through showError.
bool ConnectAtStart(NetworkConnection& connection,
                    const std::function<void(const std::string&)>& showError);
// The dialog's destruction: fields and position saved, password stored, mapping removed.
void NetworkFormDestroy(Application& app, NetworkConnection& connection,
                        const std::optional<WindowGeometry>& window);

}  // namespace zw
