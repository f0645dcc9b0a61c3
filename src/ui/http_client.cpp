#include "ui/http_client.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace zw::ui {

bool HttpClient::Allowed(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return !url.host().isEmpty();
  if (scheme != QLatin1String("http")) return false;
  const QString host = url.host();
  return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
         QHostAddress(host).isLoopback();
}

HttpResult HttpClient::Head(const QUrl& url) { return Fetch(url, true); }

HttpResult HttpClient::Get(const QUrl& url) { return Fetch(url, false); }

HttpResult HttpClient::Fetch(const QUrl& url, bool head) {
  HttpResult result;
  if (!Allowed(url)) {
    result.error = QStringLiteral("refused address %1").arg(url.toString());
    return result;
  }
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(url);
  request.setRawHeader("Accept", "text/html, */*");
  request.setHeader(QNetworkRequest::UserAgentHeader, settings_.UpdateUserAgent);
  request.setTransferTimeout(settings_.TransferTimeoutMs);
  // Each redirect target must pass the same address rule.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  if (!settings_.CaCertificateFile.isEmpty()) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(settings_.CaCertificateFile);
    request.setSslConfiguration(ssl);
  }
  QNetworkReply* reply = head ? manager.head(request) : manager.get(request);
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
    if (Allowed(target)) {
      emit reply->redirectAllowed();
    } else {
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this](qint64 received, qint64) {
    if (onProgress) onProgress(received);
  });
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  if (reply->error() != QNetworkReply::NoError) {
    result.error = reply->errorString();
  } else if (reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
    result.error = QStringLiteral("redirect not followed");  // a refused redirect target
  } else {
    result.ok = true;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    result.contentLength = length.isValid() ? length.toLongLong() : -1;
    if (!head) result.body = reply->readAll();
  }
  delete reply;
  return result;
}

}  // namespace zw::ui
