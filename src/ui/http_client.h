#pragma once
// HEAD and GET for the update check, each run to its end in a local event loop so
// that the window stays usable while it waits. Only verified HTTPS is used (plain
// HTTP only to a loopback address), never a proxy; a transfer that receives
// nothing within the timeout fails.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

#include "ui/update_settings.h"

namespace zw::ui {

struct HttpResult {
  bool ok = false;            // connected, and the answer's status reports no error
  QString error;              // what went wrong, for diagnostics
  qint64 contentLength = -1;  // announced Content-Length, -1 when absent
  QByteArray body;            // GET only
};

class HttpClient {
 public:
  explicit HttpClient(const UpdateSettings& settings) : settings_(settings) {}

  HttpResult Head(const QUrl& url);
  HttpResult Get(const QUrl& url);
  // Called during a transfer with the bytes of it so far.
  std::function<void(qint64 bytes)> onProgress;

  // Whether a URL may be fetched: https, or http to a loopback address.
  static bool Allowed(const QUrl& url);

 private:
  HttpResult Fetch(const QUrl& url, bool head);
  const UpdateSettings& settings_;
};

}  // namespace zw::ui
