#include "exchange/trade_legacy.h"

#include "core/box_fields.h"
#include "core_services/print_v.h"

namespace qv {

namespace {

using boxfields::optionalInt;
using boxfields::optionalText;

std::optional<int> optionalSmallInt(const qvbox::Fields& fields, std::uint8_t number) {
    const std::optional<std::int64_t> value = optionalInt(fields, number);
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

std::optional<bool> optionalBool(const qvbox::Fields& fields, std::uint8_t number) {
    const qvbox::Value* value = boxfields::find(fields, number);
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

std::optional<double> optionalReal(const qvbox::Fields& fields, std::uint8_t number) {
    const qvbox::Value* value = boxfields::find(fields, number);
    if (!value)
        return std::nullopt;
    // A whole-number fee may have been written as an integer.
    return value->kind() == qvbox::Kind::integer ? double(value->toInt()) : value->toDouble();
}

template <class T> qvbox::Value orNull(const std::optional<T>& value) {
    if (!value)
        return qvbox::Value();
    if constexpr (std::is_same_v<T, int>)
        return qvbox::Value(std::int64_t(*value));
    else
        return qvbox::Value(*value);
}

CryptoCurrency::Ptr snapshot(const QString& title, std::optional<QString> tag) {
    CryptoCurrency::Fields fields;
    fields.title = title;
    fields.tag = std::move(tag);
    fields.raw = -1;
    fields.decimals = 1;
    return std::make_shared<const CryptoCurrency>(std::move(fields));
}

QString errorText(const std::exception_ptr& error) {
    return describeError(error);
}

} // namespace

TradeLegacy TradeLegacyAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    TradeLegacy r;
    r.id = boxfields::textOr(f, 0);
    r.providerRaw = int(boxfields::intOr(f, 1, 0));
    r.fromRaw = int(boxfields::intOr(f, 2, -1));
    r.toRaw = int(boxfields::intOr(f, 3, -1));
    r.stateRaw = boxfields::textOr(f, 4);
    r.createdAt = boxfields::optionalDateTime(f, 5);
    r.expiredAt = boxfields::optionalDateTime(f, 6);
    r.amount = boxfields::textOr(f, 7);
    r.inputAddress = optionalText(f, 8);
    r.extraId = optionalText(f, 9);
    r.outputTransaction = optionalText(f, 10);
    r.refundAddress = optionalText(f, 11);
    r.walletId = optionalText(f, 12);
    r.payoutAddress = optionalText(f, 13);
    r.password = optionalText(f, 14);
    r.providerId = optionalText(f, 15);
    r.providerName = optionalText(f, 16);
    r.fromWalletAddress = optionalText(f, 17);
    r.memo = optionalText(f, 18);
    r.txId = optionalText(f, 19);
    r.isRefund = optionalBool(f, 20);
    r.isSendAll = optionalBool(f, 21);
    r.router = optionalText(f, 22);
    r.receiveAmount = optionalText(f, 23);
    r.fromCurrencyTitleTag = optionalText(f, 24);
    r.toCurrencyTitleTag = optionalText(f, 25);
    r.needToRegisterInSwapXyz = optionalBool(f, 26);
    r.sourceTokenAddress = optionalText(f, 27);
    r.sourceTokenDecimals = optionalSmallInt(f, 28);
    r.routerData = optionalText(f, 29);
    r.routerValue = optionalText(f, 30);
    r.routerChainId = optionalSmallInt(f, 31);
    r.sourceTokenAmountRaw = optionalText(f, 32);
    r.requiresTokenApproval = optionalBool(f, 33);
    r.chainId = optionalSmallInt(f, 34);
    r.fee = optionalReal(f, 35);
    return r;
}

void TradeLegacyAdapter::write(qvbox::BinaryWriter& writer, const TradeLegacy& r) const {
    using boxfields::text;
    const std::vector<std::pair<std::uint8_t, qvbox::Value>> fields = {
        {0, text(r.id)},
        {1, qvbox::Value(std::int64_t(r.providerRaw))},
        {2, qvbox::Value(std::int64_t(r.fromRaw))},
        {3, qvbox::Value(std::int64_t(r.toRaw))},
        {4, text(r.stateRaw)},
        {5, boxfields::dateTime(r.createdAt)},
        {6, boxfields::dateTime(r.expiredAt)},
        {7, text(r.amount)},
        {8, text(r.inputAddress)},
        {9, text(r.extraId)},
        {10, text(r.outputTransaction)},
        {11, text(r.refundAddress)},
        {12, text(r.walletId)},
        {13, text(r.payoutAddress)},
        {14, text(r.password)},
        {15, text(r.providerId)},
        {16, text(r.providerName)},
        {17, text(r.fromWalletAddress)},
        {18, text(r.memo)},
        {19, text(r.txId)},
        {20, orNull(r.isRefund)},
        {21, orNull(r.isSendAll)},
        {22, text(r.router)},
        {23, text(r.receiveAmount)},
        {24, text(r.fromCurrencyTitleTag)},
        {25, text(r.toCurrencyTitleTag)},
        {26, orNull(r.needToRegisterInSwapXyz)},
        {27, text(r.sourceTokenAddress)},
        {28, orNull(r.sourceTokenDecimals)},
        {29, text(r.routerData)},
        {30, text(r.routerValue)},
        {31, orNull(r.routerChainId)},
        {32, text(r.sourceTokenAmountRaw)},
        {33, orNull(r.requiresTokenApproval)},
        {34, orNull(r.chainId)},
        {35, orNull(r.fee)},
    };
    qvbox::writeFields(writer, fields);
}

CryptoCurrency::Ptr TradeCurrencySnapshot::fromLegacyBox(const std::optional<QString>& titleTag, int raw) {
    if (raw >= 0) {
        if (CryptoCurrency::Ptr known = CryptoCurrency::safeDeserialize(raw))
            return known;
    }
    if (!titleTag || titleTag->isEmpty())
        return nullptr;
    const qsizetype cut = titleTag->indexOf(QLatin1Char('_'));
    if (cut < 0)
        return snapshot(*titleTag, std::nullopt);
    QString tag = titleTag->mid(cut + 1);
    if (tag.contains(QStringLiteral("ARB")))
        tag = QStringLiteral("ARB");
    return snapshot(titleTag->left(cut), tag.isEmpty() ? std::nullopt : std::optional<QString>(tag));
}

Trade TradeLegacy::toTrade() const {
    Trade t;
    t.id = id;
    t.providerRaw = providerRaw;
    t.from = TradeCurrencySnapshot::fromLegacyBox(fromCurrencyTitleTag, fromRaw);
    t.to = TradeCurrencySnapshot::fromLegacyBox(toCurrencyTitleTag, toRaw);
    t.stateRaw = stateRaw;
    t.createdAt = createdAt;
    t.expiredAt = expiredAt;
    t.amount = amount;
    t.receiveAmount = receiveAmount;
    t.inputAddress = inputAddress;
    t.extraId = extraId;
    t.outputTransaction = outputTransaction;
    t.refundAddress = refundAddress;
    t.walletId = walletId;
    t.payoutAddress = payoutAddress;
    t.password = password;
    t.providerId = providerId;
    t.providerName = providerName;
    t.fromWalletAddress = fromWalletAddress;
    t.memo = memo;
    t.txId = txId;
    t.isRefund = isRefund;
    t.isSendAll = isSendAll;
    t.router = router;
    t.needToRegisterInSwapXyz = needToRegisterInSwapXyz;
    t.sourceTokenAddress = sourceTokenAddress;
    t.sourceTokenDecimals = sourceTokenDecimals;
    t.routerData = routerData;
    t.routerValue = routerValue;
    t.routerChainId = routerChainId;
    t.sourceTokenAmountRaw = sourceTokenAmountRaw;
    t.requiresTokenApproval = requiresTokenApproval;
    t.chainId = chainId;
    t.fee = fee;
    return t;
}

QCoro::Task<void> TradeLegacy::migrateToSqlite() const {
    Trade trade = toTrade();
    trade.save();
    co_return;
}

QCoro::Task<void> TradeLegacy::migrateAllToSqlite(qvbox::Box& box) {
    printV(QStringLiteral("Migrating Trades to SQLite: start"));
    for (const qvbox::Key& key : box.keys()) {
        QString id = QStringLiteral("?");
        try {
            const std::optional<qvbox::Value> value = box.get(key);
            const std::shared_ptr<TradeLegacy> record = value ? value->as<TradeLegacy>() : nullptr;
            if (!record)
                throw qvbox::FormatError("the entry is no legacy trade");
            id = record->id;
            co_await record->migrateToSqlite();
            box.remove(key);
        } catch (...) {
            printV(QStringLiteral("Error migrating trade ") + id + QStringLiteral(": ") +
                   errorText(std::current_exception()));
        }
    }
    printV(QStringLiteral("Migrating Trades to SQLite: end"));
}

QCoro::Task<void> performTradeBoxMigration(qvbox::BoxStore& store, SecureStorage& secure) {
    try {
        if (!store.isAdapterRegistered(TradeLegacy::typeId))
            store.registerAdapter(std::make_shared<const TradeLegacyAdapter>());
        qvcommon::SecureBytes key = co_await getEncryptionKey(secure);
        // An installation that never had the box has nothing to move; opening it would make it.
        if (!store.boxExists("Trades"))
            co_return;
        const std::shared_ptr<qvbox::Box> box = store.openBox("Trades", std::move(key));
        co_await TradeLegacy::migrateAllToSqlite(*box);
    } catch (...) {
        printV(QStringLiteral("Error migrating legacy trades: ") + errorText(std::current_exception()));
    }
}

} // namespace qv
