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

// Files in memory, written at once.
class MemoryFiles : public EncryptionFileUtils {
public:
    QCoro::Task<void> write(QString path, QString password, QString text) override {
        files[path] = {password, text};
        bytesWritten[path] += text.toUtf8().size();
        co_return;
    }
    QCoro::Task<QString> read(QString path, QString password) override {
        const auto it = files.find(path);
        if (it == files.end() || it->second.first != password)
            throw QovaException(QStringLiteral("cannot read"));
        // As const: QCoro moves a co_returned non-const lvalue, which would empty the stored file.
        co_return std::as_const(it->second.second);
    }
    std::map<QString, std::pair<QString, QString>> files;
    // UTF-8 bytes of every write, by path.
    std::map<QString, qint64> bytesWritten;
};

} // namespace qv::test
