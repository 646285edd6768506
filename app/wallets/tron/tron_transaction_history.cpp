#include "wallets/tron/tron_transaction_history.h"

#include "core/wallet_directories.h"
#include "core_services/print_v.h"
#include "wallets/tron/chain/tron_address.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace qv::tronwallet {

namespace {

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

CryptoCurrency::Ptr trx() {
    return CryptoCurrency::deserialize(currency_raw::trx);
}

// The explorer gives the sender of a general-list entry in hex; the wallet's address is Base58.
bool isOwn(const std::optional<QString>& from, const QString& ownAddress) {
    if (!from)
        return false;
    const auto address = tronchain::parseAddress(from->toStdString());
    return address && QString::fromStdString(tronchain::toBase58(*address)) == ownAddress;
}

} // namespace

TronTransactionHistory::TronTransactionHistory(std::shared_ptr<WalletInfo> walletInfo, QString password,
                                               std::shared_ptr<EncryptionFileUtils> encryption)
    : m_walletInfo(std::move(walletInfo)), m_password(std::move(password)),
      m_encryption(std::move(encryption)) {}

QString TronTransactionHistory::filePath() const {
    return QDir(pathForWalletDir(m_walletInfo->name, m_walletInfo->type))
        .filePath(QStringLiteral("tron_transactions.json"));
}

QCoro::Task<void> TronTransactionHistory::init() {
    transactions.clear();
    const QString path = filePath();
    if (!QFile::exists(path))
        co_return;
    try {
        const QString content = co_await m_encryption->read(path, m_password);
        if (content.isEmpty())
            co_return;
        const QJsonObject rows = QJsonDocument::fromJson(content.toUtf8())
                                     .object()
                                     .value(QStringLiteral("transactions"))
                                     .toObject();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (!it.value().isObject())
                continue;
            try {
                addOne(TronTransactionInfo::fromJson(it.value().toObject()));
            } catch (const std::exception& e) {
                printV(QStringLiteral("Tron history row %1 skipped: %2").arg(it.key(), text(e)));
            }
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Tron history file does not read: %1").arg(text(e)));
    }
}

void TronTransactionHistory::addOne(std::shared_ptr<TransactionInfo> transaction) {
    if (auto row = std::dynamic_pointer_cast<TronTransactionInfo>(transaction))
        transactions.set(row->id(), row);
}

void TronTransactionHistory::addMany(const std::vector<std::shared_ptr<TransactionInfo>>& rows) {
    for (const auto& row : rows)
        addOne(row);
}

int TronTransactionHistory::removeBySymbol(const QString& symbol) {
    int removed = 0;
    for (const auto& [id, info] : transactions.entries()) {
        auto row = std::dynamic_pointer_cast<TronTransactionInfo>(info);
        if (row && row->tokenSymbol() == symbol) {
            transactions.remove(id);
            ++removed;
        }
    }
    return removed;
}

QString TronTransactionHistory::toJson() const {
    QJsonObject rows;
    for (const auto& [id, info] : transactions.entries())
        if (auto row = std::dynamic_pointer_cast<TronTransactionInfo>(info))
            rows.insert(id, row->toJson());
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("transactions"), rows}}).toJson(QJsonDocument::Compact));
}

QCoro::Task<void> TronTransactionHistory::save() {
    try {
        const QString path = filePath();
        const QString content = toJson();
        co_await m_encryption->write(path, m_password, content);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error while saving %1 transaction history: %2")
                   .arg(walletTypeToDisplayName(m_walletInfo->type), text(e)),
               {}, LogLevel::error);
    }
}

QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>>
rowsOfTransactions(TronGridPage page, QString ownAddress, Trc20CurrencyLookup currencyOf) {
    for (const auto& bad : page.skipped)
        printV(QStringLiteral("Skipping Tron transaction %1: %2").arg(bad.id, bad.why));
    std::vector<std::shared_ptr<TransactionInfo>> rows;
    QMap<QString, CryptoCurrency::Ptr> currencies;
    for (const TronTransactionModel& model : page.transactions) {
        if (!model.hasRet || model.contractRet.value_or(QString()) != QStringLiteral("SUCCESS"))
            continue;
        if (model.contractType == QStringLiteral("TransferAssetContract"))
            continue;
        try {
            CryptoCurrency::Ptr currency = trx();
            if (model.value && model.value->isTrc20TransferCall()) {
                const QString contract = *model.value->contractAddress;
                if (!currencies.contains(contract)) {
                    CryptoCurrency::Ptr found = co_await currencyOf(contract);
                    currencies.insert(contract, found);
                }
                currency = currencies.value(contract);
            }
            auto row = std::make_shared<TronTransactionInfo>();
            row->setId(model.hash);
            row->setAmount(Money(model.amount(), currency));
            if (model.fee)
                row->setFee(Money::fromInt(*model.fee, trx()));
            row->setDirection(isOwn(model.from(), ownAddress) ? TransactionDirection::outgoing
                                                              : TransactionDirection::incoming);
            row->setDate(QDateTime::fromMSecsSinceEpoch(model.blockTimestamp));
            row->setTo(model.to());
            row->setFrom(model.from());
            row->setIsPending(false);
            rows.push_back(row);
        } catch (const std::exception& e) {
            printV(QStringLiteral("Skipping Tron transaction %1: %2").arg(model.hash, text(e)));
        }
    }
    co_return rows;
}

std::vector<std::shared_ptr<TransactionInfo>> rowsOfTrc20(const TronGridPage& page, const QString& ownAddress,
                                                          const std::function<bool(const QString&)>& known) {
    for (const auto& bad : page.skipped)
        printV(QStringLiteral("Skipping Tron TRC20 transaction %1: %2").arg(bad.id, bad.why));
    std::vector<std::shared_ptr<TransactionInfo>> rows;
    for (const TronTRC20TransactionModel& model : page.trc20) {
        if (known(model.hash))
            continue;
        auto row = std::make_shared<TronTransactionInfo>();
        row->setId(model.hash);
        row->setAmount(Money(model.amount,
                             TronTransactionInfo::plainCurrency(model.symbol.value_or(QStringLiteral("TRX")),
                                                                model.decimals.value_or(6))));
        row->setFee(Money::zero(trx()));
        row->setDirection(model.from == ownAddress ? TransactionDirection::outgoing
                                                   : TransactionDirection::incoming);
        row->setDate(QDateTime::fromMSecsSinceEpoch(model.blockTimestamp));
        row->setTo(model.to);
        row->setFrom(model.from);
        row->setIsPending(false);
        rows.push_back(row);
    }
    return rows;
}

} // namespace qv::tronwallet
