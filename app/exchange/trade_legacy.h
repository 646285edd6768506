#pragma once
// Trades of earlier installations: records of type 3 in the encrypted box "Trades". At every start they
// are moved into the trade table and deleted from the box; nothing else reads or writes the box.

#include "exchange/trade.h"
#include "secrets/secure_storage.h"

#include <boxstore/box.h>
#include <boxstore/codec.h>

#include <QCoroTask>

namespace qv {

struct TradeLegacy {
    static constexpr std::uint32_t typeId = 3;
    static constexpr std::uint8_t kFieldCount = 36;

    QString id;
    int providerRaw = 0;
    int fromRaw = -1;
    int toRaw = -1;
    QString stateRaw;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> expiredAt;
    QString amount;
    std::optional<QString> inputAddress;
    std::optional<QString> extraId;
    std::optional<QString> outputTransaction;
    std::optional<QString> refundAddress;
    std::optional<QString> walletId;
    std::optional<QString> payoutAddress;
    std::optional<QString> password;
    std::optional<QString> providerId;
    std::optional<QString> providerName;
    std::optional<QString> fromWalletAddress;
    std::optional<QString> memo;
    std::optional<QString> txId;
    std::optional<bool> isRefund;
    std::optional<bool> isSendAll;
    std::optional<QString> router;
    std::optional<QString> receiveAmount;
    // A currency's title, "_" and its tag, or only the title.
    std::optional<QString> fromCurrencyTitleTag;
    std::optional<QString> toCurrencyTitleTag;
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

    // The record as an unstored trade (row id 0).
    Trade toTrade() const;
    // Saves toTrade(); a stored trade of the same id and provider is replaced. Errors pass on.
    QCoro::Task<void> migrateToSqlite() const;
    // Moves every record of the box, in key order, deleting each once saved. A record that fails (to
    // read, to save or to be deleted) is logged and stays for the next start; the others go on.
    static QCoro::Task<void> migrateAllToSqlite(qvbox::Box& box);
};

class TradeLegacyAdapter : public qvbox::Adapter<TradeLegacy> {
public:
    std::uint32_t typeId() const override { return TradeLegacy::typeId; }
    TradeLegacy read(qvbox::BinaryReader& reader) const override;
    // All 36 fields in index order, an absent value as null.
    void write(qvbox::BinaryWriter& writer, const TradeLegacy& record) const override;
};

struct TradeCurrencySnapshot {
    // One side of a legacy trade: the system currency of a raw number of 0 or more, else a record
    // built from the title-tag text (a tag naming ARB in any form is "ARB"), else none.
    static CryptoCurrency::Ptr fromLegacyBox(const std::optional<QString>& titleTag, int raw);
};

// Registers the adapter, opens "Trades" with the boxes' key and moves its records. Never fails: an
// error is logged and start-up goes on.
QCoro::Task<void> performTradeBoxMigration(qvbox::BoxStore& store, SecureStorage& secure);

} // namespace qv
