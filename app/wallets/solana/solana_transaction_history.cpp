#include "wallets/solana/solana_transaction_history.h"

#include "core/wallet_directories.h"
#include "core_services/print_v.h"

#include <QDir>
#include <QJsonDocument>

namespace qv {

SolanaTransactionHistory::SolanaTransactionHistory(std::shared_ptr<WalletInfo> walletInfo, QString password,
                                                   std::shared_ptr<EncryptionFileUtils> encryptionFileUtils)
    : m_walletInfo(std::move(walletInfo)), m_password(std::move(password)),
      m_encryptionFileUtils(std::move(encryptionFileUtils)) {}

QString SolanaTransactionHistory::filePath() const {
    return QDir(pathForWalletDir(m_walletInfo->name, m_walletInfo->type))
        .filePath(QString::fromLatin1(fileName));
}

QCoro::Task<void> SolanaTransactionHistory::init() {
    transactions.clear();
    try {
        const QString path = filePath();
        const QString text = co_await m_encryptionFileUtils->read(path, m_password);
        if (text.trimmed().isEmpty())
            co_return;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw std::invalid_argument("the solana history file holds no JSON object");
        const QJsonObject rows = document.object().value(QStringLiteral("transactions")).toObject();
        std::vector<std::shared_ptr<TransactionInfo>> read;
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (!it.value().isObject())
                continue;
            try {
                read.push_back(SolanaTransactionInfo::fromJson(it.value().toObject()));
            } catch (const std::exception& e) {
                printV(QStringLiteral("Skipping unreadable solana transaction ") + it.key() +
                       QStringLiteral(": ") + QString::fromUtf8(e.what()));
            }
        }
        addMany(read);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error reading solana transaction history: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> SolanaTransactionHistory::saveAndConfirm() {
    const auto turn = co_await m_saveQueue.lock();
    if (m_closed) {
        printV(QStringLiteral("Not saving the history of the closed solana wallet ") + m_walletInfo->name);
        co_return false;
    }
    try {
        QJsonObject rows;
        for (const auto& [id, info] : transactions.entries())
            if (auto row = std::dynamic_pointer_cast<SolanaTransactionInfo>(info))
                rows.insert(id, row->toJson());
        const QString text =
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("transactions"), rows}})
                                  .toJson(QJsonDocument::Compact));
        co_await m_encryptionFileUtils->write(filePath(), m_password, text);
        co_return true;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error while saving solana transaction history: ") +
                   QString::fromUtf8(e.what()),
               {}, LogLevel::error);
    }
    co_return false;
}

QCoro::Task<void> SolanaTransactionHistory::save() {
    co_await saveAndConfirm();
}

void SolanaTransactionHistory::addOne(std::shared_ptr<TransactionInfo> transaction) {
    if (auto row = std::dynamic_pointer_cast<SolanaTransactionInfo>(transaction))
        transactions.set(row->id(), row);
}

void SolanaTransactionHistory::addMany(const std::vector<std::shared_ptr<TransactionInfo>>& rows) {
    for (const auto& row : rows)
        addOne(row);
}

} // namespace qv
