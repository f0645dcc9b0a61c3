#pragma once
// The dialog "Netzwerklaufwerk verbinden": letter, share, user and password of the
// network drive. A view of the network fields; the behaviour (the attempt and its
// memory, the corrections on close, the password in the keyring) is the
// NetworkConnection's. OK connects and closes; every close applies the corrections.
// While a connection waits for the server, the windows paint and show the wait
// cursor, and user input waits.
#include <QDialog>

#include "persistence/network_options.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zw {
class NetworkConnection;
namespace platform {
class NetworkDrive;
}
}  // namespace zw

namespace zw::ui {

class Tnetzwerklaufwerksform : public QDialog {
  Q_OBJECT
 public:
  Tnetzwerklaufwerksform(NetworkOptions& fields, NetworkConnection& connection,
                         platform::NetworkDrive& drive, QWidget* parent = nullptr);

  // Model -> controls.
  void LoadFromModel();
  // The attempt with the wait cursor, painting while it waits; true as Connect is.
  bool ConnectWaiting();

  // Handlers.
  void Okbutclick();
  void Formclose();

  // The controls, named as in the design.
  QLineEdit* Buchstabe = nullptr;
  QLineEdit* Netzwerklaufwerk = nullptr;
  QLineEdit* Benutzername = nullptr;
  QLineEdit* Passwort = nullptr;
  // Where the letter's drive appears, for jobs to name it.
  QLabel* Ort = nullptr;
  QPushButton* Okbut = nullptr;
  QPushButton* Abbrechenbut = nullptr;

 signals:
  // The dialog was closed, by whatever means, after the corrections.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  NetworkOptions& fields_;
  NetworkConnection& connection_;
  platform::NetworkDrive& drive_;
  void ShowPlace();
  bool loading_ = false;
};

}  // namespace zw::ui
