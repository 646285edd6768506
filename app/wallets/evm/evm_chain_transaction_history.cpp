#include "wallets/evm/evm_chain_transaction_history.h"

#include "core/wallet_directories.h"
#include "core_services/print_v.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace qv::evmchain {

EVMChainTransactionHistory::EVMChainTransactionHistory(std::shared_ptr<WalletInfo> walletInfo,
                                                       QString password,
                                                       std::shared_ptr<EncryptionFileUtils> encryption,
                                                       ChainIdSource chainId)
    : m_walletInfo(std::move(walletInfo)), m_password(std::move(password)),
      m_encryption(std::move(encryption)), m_chainId(std::move(chainId)) {}

QString EVMChainTransactionHistory::getTransactionHistoryFileName(int chainId) {
    switch (chainId) {
    case 1:
        return QStringLiteral("transactions.json");
    case 56:
        return QStringLiteral("bsc_transactions.json");
    case 137:
        return QStringLiteral("polygon_transactions.json");
    case 4663:
        return QStringLiteral("robinhood_transactions.json");
    case 8453:
        return QStringLiteral("base_transactions.json");
    case 42161:
        return QStringLiteral("arbitrum_transactions.json");
    default:
        return QStringLiteral("transactions_%1.json").arg(chainId);
    }
}

QString EVMChainTransactionHistory::filePath() const {
    return QDir(pathForWalletDir(m_walletInfo->name, m_walletInfo->type))
        .filePath(getTransactionHistoryFileName(m_chainId()));
}

QCoro::Task<void> EVMChainTransactionHistory::init() {
    const int chainId = m_chainId();
    const QString path = filePath();
    transactions.clear();
    if (!QFile::exists(path))
        co_return;
    QString text;
    try {
        text = co_await m_encryption->read(path, m_password);
    } catch (const std::exception& e) {
        printV(
            QStringLiteral("EVM history file %1 does not read: %2").arg(path, QString::fromUtf8(e.what())));
        co_return;
    }
    // The chain may have changed while the file was read; its rows then belong to no one here.
    if (chainId != m_chainId())
        co_return;
    const QJsonObject rows =
        QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("transactions")).toObject();
    std::vector<std::shared_ptr<TransactionInfo>> read;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        try {
            read.push_back(EVMChainTransactionInfo::fromJson(it.value().toObject(), chainId));
        } catch (const std::exception& e) {
            printV(
                QStringLiteral("EVM history row %1 skipped: %2").arg(it.key(), QString::fromUtf8(e.what())));
        }
    }
    addMany(read);
}

void EVMChainTransactionHistory::addOne(std::shared_ptr<TransactionInfo> transaction) {
    auto row = std::dynamic_pointer_cast<EVMChainTransactionInfo>(transaction);
    if (!row || row->chainId != m_chainId())
        return;
    transactions.set(row->id(), row);
}

void EVMChainTransactionHistory::addMany(const std::vector<std::shared_ptr<TransactionInfo>>& rows) {
    for (const auto& row : rows)
        addOne(row);
}

QString EVMChainTransactionHistory::toJson() const {
    const int chainId = m_chainId();
    QString rows;
    for (const auto& [id, info] : transactions.entries()) {
        auto row = std::dynamic_pointer_cast<EVMChainTransactionInfo>(info);
        if (!row || row->chainId != chainId)
            continue;
        if (!rows.isEmpty())
            rows += u',';
        rows += QString::fromUtf8(
                    QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact).mid(1).chopped(1)) +
                u':' + row->toJson();
    }
    return QStringLiteral("{\"transactions\":{") + rows + QStringLiteral("}}");
}

QCoro::Task<void> EVMChainTransactionHistory::save() {
    const QString path = filePath();
    const QString text = toJson();
    co_await m_encryption->write(path, m_password, text);
}

} // namespace qv::evmchain
