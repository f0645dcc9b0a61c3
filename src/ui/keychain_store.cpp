#include "ui/keychain_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

#include "persistence/network_connection.h"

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

}  // namespace

CredentialStore::ReadResult KeychainStore::Read(const std::string& key) {
  QKeychain::ReadPasswordJob job(Service());
  RunJob(job, key);
  if (job.error() == QKeychain::NoError) return {Status::Ok, job.textData().toStdString(), ""};
  // A locked keyring answers like a missing entry.
  if (job.error() == QKeychain::EntryNotFound) return {Status::NotFound, "", ""};
  return {Status::Failed, "", job.errorString().toStdString()};
}

CredentialStore::WriteResult KeychainStore::Write(const std::string& key,
                                                  const std::string& password) {
  if (password.empty()) {
    QKeychain::DeletePasswordJob job(Service());
    RunJob(job, key);
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) return {};
    return {Status::Failed, job.errorString().toStdString()};
  }
  QKeychain::WritePasswordJob job(Service());
  job.setTextData(QString::fromStdString(password));
  RunJob(job, key);
  if (job.error() == QKeychain::NoError) return {};
  return {Status::Failed, job.errorString().toStdString()};
}

}  // namespace zw::ui
