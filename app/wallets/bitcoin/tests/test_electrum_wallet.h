#pragma once
// The engine with its spending, keys and files left out, and wallet files kept in memory: what the
// engine's tests and benchmarks run.

#include "core/qova_exception.h"
#include "wallets/bitcoin/engine/electrum_wallet.h"

#include <map>
#include <utility>

namespace qv::test {

class TestElectrumWallet : public ElectrumWalletBase {
public:
    using ElectrumWalletBase::ElectrumWalletBase;

    std::optional<QString> privateKey() const override { return std::nullopt; }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials>) override {
        throw UnimplementedError(QStringLiteral("spending"));
    }
    qint64 calculateEstimatedFee(const TransactionPriority&, std::optional<qint64>) override { return 0; }
    QCoro::Task<void> save() override {
        ++saves;
        co_await ElectrumWalletBase::save();
    }
    QCoro::Task<QString> signMessage(QString, std::optional<QString>) override { co_return QString(); }
    QCoro::Task<bool> verifyMessage(QString, QString, std::optional<QString>) override { co_return false; }

    using ElectrumWalletBase::addressBookParams;
    using ElectrumWalletBase::setWalletAddresses;

    int saves = 0;
};

// Files in memory, written at once, each as its UTF-8 text.
class MemoryFiles : public EncryptionFileUtils {
public:
    QCoro::Task<void> write(QString path, QString password, QString text) override {
        QByteArray utf8 = text.toUtf8();
        bytesWritten[path] += utf8.size();
        files[path] = {password, std::move(utf8)};
        co_return;
    }
    QCoro::Task<void> writeUtf8(QString path, QString password, QByteArray text) override {
        bytesWritten[path] += text.size();
        files[path] = {password, text};
        co_return;
    }
    QCoro::Task<QString> read(QString path, QString password) override {
        const auto it = files.find(path);
        if (it == files.end() || it->second.first != password)
            throw QovaException(QStringLiteral("cannot read"));
        co_return QString::fromUtf8(it->second.second);
    }
    // By path: the password and the text.
    std::map<QString, std::pair<QString, QByteArray>> files;
    // UTF-8 bytes of every write, by path.
    std::map<QString, qint64> bytesWritten;
};

} // namespace qv::test
