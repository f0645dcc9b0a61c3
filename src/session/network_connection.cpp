#include "session/network_connection.h"

#include <cctype>

#include "session/application.h"

namespace zw {

namespace {

// The share as the closing corrections leave it: one trailing backslash goes.
void DropTrailingBackslash(std::string& share) {
  if (!share.empty() && share.back() == '\\') share.pop_back();
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string CredentialKey(const NetworkOptions& fields) {
  return fields.Benutzername + "@" + fields.Netzwerklaufwerk;
}

bool NetworkConnection::Connect() {
  if (fields_.Benutzername == kNoUserName) return true;
  // The path is part of the memory too: a new share with the same letter and
  // credentials is connected, not silently left at the old one.
  if (fields_.Buchstabe == Laufwerk && fields_.Benutzername == Username &&
      fields_.Passwort == Pass && fields_.Netzwerklaufwerk == Pfad)
    return true;
  if (fields_.Buchstabe == Laufwerk) drive_.Disconnect(Laufwerk);
  ++attempts_;
  last_ = drive_.Connect(fields_.Netzwerklaufwerk, UpperCase(fields_.Buchstabe),
                         fields_.Benutzername, fields_.Passwort);
  Laufwerk = fields_.Buchstabe;
  Username = fields_.Benutzername;
  Pass = fields_.Passwort;
  Pfad = fields_.Netzwerklaufwerk;
  if (last_.Ok() && last_.passwordChecked) {
    // Under the key the fields will have after the closing corrections.
    NetworkOptions corrected = fields_;
    DropTrailingBackslash(corrected.Netzwerklaufwerk);
    connectedWith_.emplace(CredentialKey(corrected), fields_.Passwort);
  }
  return last_.Ok();
}

bool NetworkConnection::Disconnect() { return drive_.Disconnect(fields_.Buchstabe).Ok(); }

void NetworkConnection::TakeStoredPassword() {
  storedKey_ = CredentialKey(fields_);
  storedPassword_.reset();
  // Without a user there is nothing to look up (and a locked keyring is not asked).
  if (store_ && fields_.Benutzername != kNoUserName) {
    const CredentialStore::ReadResult read = store_->Read(storedKey_);
    if (read.status == CredentialStore::Status::Ok) {
      fields_.Passwort = read.password;
      storedPassword_ = read.password;
    } else if (read.status == CredentialStore::Status::NotFound) {
      storedPassword_ = std::string();
    } else if (storeNotice) {
      storeNotice("Passwort kann nicht aus dem Schlüsselbund gelesen werden: " + read.problem);
    }
  }
  Laufwerk = fields_.Buchstabe;
  Pfad = fields_.Netzwerklaufwerk;
}

void NetworkConnection::CloseCorrections() {
  if (!fields_.Buchstabe.empty()) fields_.Buchstabe = fields_.Buchstabe.substr(0, 1) + ":";
  DropTrailingBackslash(fields_.Netzwerklaufwerk);
}

void NetworkConnection::StorePasswordAndDisconnect() {
  const std::string key = CredentialKey(fields_);
  const bool sameKey = key == storedKey_;
  // Nothing to write when the store already holds this password; and an entry that
  // could not be read at the start (a locked keyring) is not removed for an empty field.
  const bool unchanged = sameKey && storedPassword_ && *storedPassword_ == fields_.Passwort;
  const bool unseen = sameKey && !storedPassword_ && fields_.Passwort.empty();
  // A password is kept only once the share accepted it: a mistyped one is not stored.
  const bool verified =
      fields_.Passwort.empty() || connectedWith_ == std::make_pair(key, fields_.Passwort);
  if (store_ && fields_.Benutzername != kNoUserName && !unchanged && !unseen && verified) {
    const CredentialStore::WriteResult written = store_->Write(key, fields_.Passwort);
    if (written.status == CredentialStore::Status::Failed && storeNotice)
      storeNotice("Passwort kann nicht im Schlüsselbund gespeichert werden: " + written.problem);
  }
  Disconnect();
}

void NetworkFormCreate(Application& app, NetworkConnection& connection) {
  NetworkDialogFormCreate(app);
  connection.TakeStoredPassword();
}

std::string ConnectFailedText(const platform::NetworkResult& result) {
  std::string text(kNetworkConnectFailed);
  if (!result.missing.empty()) text += " Es fehlt: " + result.missing;
  return text;
}

bool ConnectAtStart(NetworkConnection& connection,
                    const std::function<void(const std::string&)>& showError) {
  if (connection.Connect()) return true;
  showError(ConnectFailedText(connection.LastResult()));
  return false;
}

void NetworkFormDestroy(Application& app, NetworkConnection& connection,
                        const std::optional<WindowGeometry>& window) {
  NetworkDialogDestroy(app, window);
  connection.StorePasswordAndDisconnect();
}

}  // namespace zw
