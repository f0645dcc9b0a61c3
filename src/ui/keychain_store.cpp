#include "ui/keychain_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

#include "session/network_connection.h"

namespace zw::ui {

namespace {

QString Service() {
  return QString::fromUtf8(kCredentialService.data(),
                           static_cast<qsizetype>(kCredentialService.size()));
}

// Runs the job to its end; its error() tells how it went.
void RunJob(QKeychain::Job& job, const std::string& key) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(key));
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

// The job's error text; without a Secret Service it names one to install.
std::string Problem(const QKeychain::Job& job) {
  if (job.error() == QKeychain::NoBackendAvailable)
    return "kein Schlüsselbund erreichbar (Es fehlt: gnome-keyring oder ein anderer Secret "
           "Service)";
  return job.errorString().toStdString();
}

}  // namespace

CredentialStore::ReadResult KeychainStore::Read(const std::string& key) {
  QKeychain::ReadPasswordJob job(Service());
  RunJob(job, key);
  if (job.error() == QKeychain::NoError) return {Status::Ok, job.textData().toStdString(), ""};
  // A locked keyring answers like a missing entry.
  if (job.error() == QKeychain::EntryNotFound) return {Status::NotFound, "", ""};
  return {Status::Failed, "", Problem(job)};
}

CredentialStore::WriteResult KeychainStore::Write(const std::string& key,
                                                  const std::string& password) {
  if (password.empty()) {
    QKeychain::DeletePasswordJob job(Service());
    RunJob(job, key);
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) return {};
    return {Status::Failed, Problem(job)};
  }
  QKeychain::WritePasswordJob job(Service());
  job.setTextData(QString::fromStdString(password));
  RunJob(job, key);
  if (job.error() == QKeychain::NoError) return {};
  return {Status::Failed, Problem(job)};
}

}  // namespace zw::ui
