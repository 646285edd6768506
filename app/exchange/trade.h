#pragma once
// One swap made with an outside exchange service, one row of the database table "Trade". Provider
// clients make trades, the swap flow stores them, refreshes merge the service's answer and store them
// again; every successful save is announced to the whole process.

#include "core/crypto_currency.h"
#include "core/qova_exception.h"
#include "exchange/exchange_provider_description.h"
#include "exchange/trade_state.h"

#include <qvreactive/disposer.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace qv {

// A save whose provider's id is stored for another provider: the two services' trades are different
// trades, and neither may overwrite the other.
class TradeIdClashException : public QovaException {
public:
    using QovaException::QovaException;
};

struct Trade {
    qint64 tradeId = 0; // the row id; 0 until stored
    QString id;         // the provider's trade id; unique in the table
    int providerRaw = 0;
    CryptoCurrency::Ptr from;
    CryptoCurrency::Ptr to;
    QString stateRaw;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> expiredAt;
    QString amount;
    std::optional<QString> receiveAmount;
    std::optional<QString> inputAddress;
    std::optional<QString> extraId;
    std::optional<QString> outputTransaction;
    std::optional<QString> refundAddress;
    std::optional<QString> walletId;
    std::optional<QString> payoutAddress;
    std::optional<QString> toAddressExtraId;
    std::optional<QString> password; // in the clear here; sealed in the table
    std::optional<QString> providerId;
    std::optional<QString> providerName;
    std::optional<QString> fromWalletAddress;
    std::optional<QString> memo;
    std::optional<QString> txId;
    std::optional<bool> isRefund;
    std::optional<bool> isSendAll;
    std::optional<QString> router;
    std::optional<bool> needToRegisterInSwapXyz;
    std::optional<QString> sourceTokenAddress;
    std::optional<int> sourceTokenDecimals;
    std::optional<QString> routerData;
    std::optional<QString> routerValue;
    std::optional<int> routerChainId;
    std::optional<QString> sourceTokenAmountRaw;
    std::optional<bool> requiresTokenApproval;
    std::optional<int> chainId;
    std::optional<double> fee;

    TradeState state() const { return TradeState::deserialize(stateRaw); }
    void setState(const TradeState& state) { stateRaw = state.raw(); }
    // Throws DeserializeException for a number outside 0 to 16.
    const ExchangeProviderDescription& provider() const {
        return ExchangeProviderDescription::deserialize(providerRaw);
    }
    void setProvider(const ExchangeProviderDescription& provider) { providerRaw = provider.raw(); }
    QString amountFormatted() const;
    QString receiveAmountFormatted() const;

    // Every column of the table by its name; absent values as null; the password as it is held here.
    QVariantMap toSqliteMap() const;
    // A currency whose title is no table currency comes back as a snapshot of the stored columns. A
    // sealed password is opened; a clear one of an earlier version reads as it is.
    static Trade fromSqliteRow(const QVariantMap& row);

    // Insert or replace (by row id, or by the provider's id of the same provider); keeps the row id,
    // then announces the change. The password is written sealed. An id stored for another provider
    // fails with TradeIdClashException and changes no row; database errors and a password without an
    // installed key pass on. Nothing is announced on a failure.
    qint64 save();
    // Every stored trade, newest first; those without a creation time last. Errors pass on.
    static QList<Trade> getAll();
    // The stored trade with this provider's id, or none. Errors pass on.
    static std::optional<Trade> findById(const QString& id);
    // Heard after every successful save, for as long as the returned handle lives.
    static reactive::Disposer onChanged(std::function<void()> listener);

    // Copies into this stored trade what a freshly fetched one carries. The deposit address, its extra
    // id and the payout address the user was shown stay when the answer names others (logged).
    void mergeFindTradeByIdResult(const Trade& fresh);
};

} // namespace qv
