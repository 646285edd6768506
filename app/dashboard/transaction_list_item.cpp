#include "dashboard/transaction_list_item.h"

#include "core/amount_text.h"
#include "core/enum_text.h"
#include "core/wallet_type.h"
#include "proxies/proxy_globals.h"

namespace qv {

namespace {

const QString kHidden = QStringLiteral("---");

bool flag(const TransactionInfo& tx, const char* key) {
    return tx.additionalInfo().value(QLatin1String(key)).toBool();
}

bool isCoinPriceType(WalletType type) {
    switch (type) {
    case WalletType::monero:
    case WalletType::bitcoin:
    case WalletType::litecoin:
    case WalletType::bitcoinCash:
    case WalletType::dogecoin:
    case WalletType::zcash:
    case WalletType::nano:
    case WalletType::wownero:
    case WalletType::decred:
        return true;
    default:
        return false;
    }
}

} // namespace

TransactionListItem::TransactionListItem(std::shared_ptr<TransactionInfo> tx,
                                         std::shared_ptr<BalanceViewModel> bvm,
                                         std::shared_ptr<AppStore> store, QString itemKey)
    : ActionListItem(std::move(itemKey)), transaction(std::move(tx)), balanceViewModel(std::move(bvm)),
      appStore(std::move(store)) {}

QString TransactionListItem::keyFor(WalletType walletType, const QString& transactionId) {
    // Made in one allocation: every load of a history makes the keys of all its transactions.
    const std::string_view type = EnumInfo<WalletType>::names.at(std::size_t(enumPosition(walletType)));
    const QLatin1String middle("_transaction_history_item_");
    const QLatin1String end("_key");
    QString key;
    key.reserve(qsizetype(type.size()) + middle.size() + transactionId.size() + end.size());
    key.append(QLatin1String(type.data(), qsizetype(type.size())))
        .append(middle)
        .append(transactionId)
        .append(end);
    return key;
}

bool TransactionListItem::equals(const ActionListItem& other) const {
    const auto* item = dynamic_cast<const TransactionListItem*>(&other);
    if (!item)
        return false;
    const TransactionInfo& a = *transaction;
    const TransactionInfo& b = *item->transaction;
    return a.txHash() == b.txHash() && a.confirmations() == b.confirmations() &&
           a.isPending() == b.isPending() && a.direction() == b.direction();
}

QString TransactionListItem::formattedCryptoAmount() const {
    if (isHiddenBalance(displayMode()))
        return kHidden;
    if (walletType() == WalletType::bitcoin)
        return withLocalSeperator(
            appStore->amountParsingProxy.get()->asDisplayStringWithSymbol(transaction->amount()),
            appStore->settingsStore->languageCode.get());
    return transaction->amount().toStringWithSymbol(8);
}

std::optional<double> TransactionListItem::fiatPrice() const {
    const WalletType type = walletType();
    if (isCoinPriceType(type))
        return price();
    if (type == WalletType::solana || type == WalletType::tron || isEvmWalletType(type)) {
        const CryptoCurrency::Ptr asset = assetOfTransaction();
        if (!asset)
            return std::nullopt;
        return balanceViewModel->fiatConvertationStore->prices.get(asset);
    }
    return std::nullopt;
}

QString TransactionListItem::formattedFiatAmount() const {
    bool ok = false;
    const double amount = transaction->amount().toString().toDouble(&ok);
    const QString fiat = withLocalSeperator(calculateFiatAmountRaw(fiatPrice(), ok ? amount : 0.0),
                                            appStore->settingsStore->languageCode.get());
    transaction->changeFiatAmount(fiat);
    if (isHiddenBalance(displayMode()))
        return kHidden;
    return appStore->settingsStore->fiatCurrency.get()->title() + QLatin1Char(' ') +
           transaction->fiatAmount();
}

QString TransactionListItem::formattedTitle() const {
    const bool russian = appStore->settingsStore->languageCode.get().startsWith(QLatin1String("ru"));
    const std::optional<QString>& signature = transaction->evmSignatureName();
    if (signature == QStringLiteral("corvaneReward"))
        return russian ? QStringLiteral("Награда Corvane") : QStringLiteral("Corvane reward");
    if (signature == QStringLiteral("contractInteraction"))
        return russian ? QStringLiteral("Вызов контракта") : QStringLiteral("Contract interaction");
    if (signature == QStringLiteral("approval"))
        return russian ? QStringLiteral("Разрешение токена") : QStringLiteral("Token approval");
    if (flag(*transaction, "isIronwoodMigration"))
        return QStringLiteral("Migration");
    const QString status = formattedStatus();
    const QString suffix = status.isEmpty() ? QStringLiteral("...") : QLatin1Char(' ') + status;
    if (flag(*transaction, "isAutoShield"))
        return transaction->isPending() ? QStringLiteral("Autoshield") + suffix
                                        : QStringLiteral("Autoshield");
    const bool incoming = transaction->direction() == TransactionDirection::incoming;
    if (!transaction->isPending())
        return incoming ? QStringLiteral("Received") : QStringLiteral("Sent");
    return (incoming ? QStringLiteral("Receiving") : QStringLiteral("Sending")) + suffix;
}

QString TransactionListItem::formattedStatus() const {
    switch (walletType()) {
    case WalletType::monero:
    case WalletType::haven:
    case WalletType::wownero:
    case WalletType::litecoin:
    case WalletType::zano:
        return formattedPendingStatus();
    default:
        return QString();
    }
}

QString TransactionListItem::formattedPendingStatus() const {
    const int n = transaction->confirmations();
    const auto fraction = [n](int of) { return QStringLiteral(" (%1/%2)").arg(n).arg(of); };
    switch (walletType()) {
    case WalletType::monero:
    case WalletType::haven:
    case WalletType::zano:
        return n >= 0 && n <= 9 ? fraction(10) : QString();
    case WalletType::wownero:
        return n >= 0 && n <= 2 ? fraction(3) : QString();
    case WalletType::litecoin: {
        QString status = n > 0 ? QString() : QStringLiteral(" (pending)");
        if ((flag(*transaction, "isPegOut") || flag(*transaction, "fromPegOut")) && n >= 0 && n < 6)
            status = fraction(6);
        if (flag(*transaction, "isPegIn"))
            status += QStringLiteral(" (Mask)");
        if (flag(*transaction, "isPegOut"))
            status += QStringLiteral(" (Unmask)");
        return status;
    }
    default:
        return QString();
    }
}

int TransactionListItem::neededConfirmations() const {
    return neededConfirmationsFor(walletType(), *transaction);
}

int neededConfirmationsFor(WalletType walletType, const TransactionInfo& transaction) {
    switch (walletType) {
    case WalletType::monero:
    case WalletType::haven:
    case WalletType::zano:
        return 10;
    case WalletType::wownero:
        return 3;
    case WalletType::litecoin:
        return flag(transaction, "isPegOut") || flag(transaction, "fromPegOut") ? 6 : 0;
    default:
        return 0;
    }
}

CryptoCurrency::Ptr TransactionListItem::assetOfTransaction() const {
    WalletBase& wallet = *balanceViewModel->wallet.get();
    const WalletType type = wallet.type();
    try {
        if (isEvmWalletType(type)) {
            EVM* proxy = evm();
            return proxy ? proxy->assetOfTransaction(wallet, *transaction) : nullptr;
        }
        if (type == WalletType::solana) {
            Solana* proxy = solana();
            return proxy ? proxy->assetOfTransaction(wallet, *transaction) : nullptr;
        }
        if (type == WalletType::tron) {
            Tron* proxy = tron();
            return proxy ? proxy->assetOfTransaction(wallet, *transaction) : nullptr;
        }
    } catch (const std::exception&) {
        // A token the wallet no longer holds, for one: the row simply has no asset.
    }
    return nullptr;
}

bool TransactionListItem::hasTokens() const {
    const WalletType type = walletType();
    return isEvmWalletType(type) || type == WalletType::solana || type == WalletType::tron;
}

QString getTransactionType(WalletBase& wallet, const TransactionInfo& transaction) {
    if (wallet.type() == WalletType::bitcoin && transaction.isReplaced().value_or(false))
        return QStringLiteral(" (replaced)");
    // A sent transaction the engine followed to its end without it taking effect.
    if (transaction.additionalInfo().value(QStringLiteral("isFailed")).toBool())
        return QStringLiteral(" (failed)");
    if (transaction.additionalInfo().value(QStringLiteral("isDropped")).toBool())
        return QStringLiteral(" (dropped)");
    if (wallet.chainId() == 1 && transaction.evmSignatureName() == QStringLiteral("approval"))
        return QStringLiteral(" (") + *transaction.evmSignatureName() + QLatin1Char(')');
    return QString();
}

} // namespace qv
