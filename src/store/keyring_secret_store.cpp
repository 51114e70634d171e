/*
 * Stores secrets in the desktop keyring through QtKeychain under one service name, one entry per
 * key. Every job runs to its end on a local event loop, so Write, Read and Remove block until the
 * keyring answers. UseKeyringWhenAvailable registers ProbeKeyring as the factory, and the probe
 * decides, each time the factory is called, whether a keyring store is returned at all.
 */
#include "store/keyring_secret_store.h"

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

namespace quill::store {

namespace {

constexpr const char* kService = "Quillorbit";

// Runs a keychain job to its end on a local event loop.
template <typename Job>
void RunJob(Job& job) {
    QEventLoop loop;
    // Connected before start so the finish signal cannot be missed; the loop returns once the job
    // ends, whether it succeeded or failed.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

class KeyringSecretStore : public SecretStore {
public:
    Status Write(const std::string& key, const std::string& value) override {
        QKeychain::WritePasswordJob job(kService);
        // The job lives on the stack, so it must not delete itself when it finishes.
        job.setAutoDelete(false);
        job.setKey(QString::fromStdString(key));
        job.setTextData(QString::fromStdString(value));
        RunJob(job);
        if (job.error() != QKeychain::NoError)
            return Status::Io("keyring: " + job.errorString().toStdString());
        return Status::Ok();
    }

    Result<std::string> Read(const std::string& key) override {
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(QString::fromStdString(key));
        RunJob(job);
        if (job.error() == QKeychain::EntryNotFound)
            return Status::NotFound("no secret stored for " + key);
        if (job.error() != QKeychain::NoError)
            return Status::Io("keyring: " + job.errorString().toStdString());
        return job.textData().toStdString();
    }

    Status Remove(const std::string& key) override {
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(QString::fromStdString(key));
        RunJob(job);
        // A missing entry counts as removed, so removing the same key twice succeeds.
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            return Status::Io("keyring: " + job.errorString().toStdString());
        return Status::Ok();
    }
};

// A keyring is taken only when it answers a harmless read.
std::unique_ptr<SecretStore> ProbeKeyring() {
    // The jobs need an event loop, so without an application object no keyring is offered.
    if (!QCoreApplication::instance()) return nullptr;
    QKeychain::ReadPasswordJob probe(kService);
    probe.setAutoDelete(false);
    probe.setKey(QStringLiteral("probe"));
    RunJob(probe);
    if (probe.error() != QKeychain::NoError && probe.error() != QKeychain::EntryNotFound)
        return nullptr;
    return std::make_unique<KeyringSecretStore>();
}

}  // namespace

void UseKeyringWhenAvailable() {
    SetKeyringFactory(ProbeKeyring);
}

}  // namespace quill::store
