#include "exchange/trade.h"

#include "core/amount_text.h"
#include "core/app_database.h"
#include "core_services/print_v.h"
#include "exchange/trade_password.h"

#include <qvreactive/listeners.h>

#include <QMetaType>

namespace qv {

namespace {

const QString kTable = QStringLiteral("Trade");

reactive::Listeners<bool>& changeListeners() {
    static reactive::Listeners<bool> listeners;
    return listeners;
}

QVariant orNull(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}
QVariant orNull(const std::optional<int>& value) {
    return value ? QVariant(*value) : QVariant();
}
QVariant orNull(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant();
}
QVariant millis(const std::optional<QDateTime>& value) {
    return value ? QVariant(value->toMSecsSinceEpoch()) : QVariant();
}
int flag(const std::optional<bool>& value) {
    return value.value_or(false) ? 1 : 0;
}

bool isNull(const QVariant& value) {
    return !value.isValid() || value.isNull();
}
std::optional<QString> text(const QVariantMap& row, const QString& column) {
    const QVariant value = row.value(column);
    return isNull(value) ? std::nullopt : std::optional<QString>(value.toString());
}
std::optional<qint64> integer(const QVariantMap& row, const QString& column) {
    const QVariant value = row.value(column);
    return isNull(value) ? std::nullopt : std::optional<qint64>(value.toLongLong());
}
std::optional<int> smallInteger(const QVariantMap& row, const QString& column) {
    const std::optional<qint64> value = integer(row, column);
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}
std::optional<QDateTime> time(const QVariantMap& row, const QString& column) {
    const std::optional<qint64> value = integer(row, column);
    return value ? std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(*value)) : std::nullopt;
}
std::optional<bool> flagOf(const QVariantMap& row, const QString& column) {
    return integer(row, column) == 1;
}

void writeCurrency(QVariantMap& row, const QString& prefix, const CryptoCurrency::Ptr& currency) {
    const auto put = [&](const char* suffix, QVariant value) {
        row.insert(prefix + QLatin1String(suffix), std::move(value));
    };
    if (!currency) {
        for (const char* suffix : {"Title", "Name", "Tag", "FullName", "Decimals", "Raw", "IconPath",
                                   "FlatIconPath", "ChainIconPath"})
            put(suffix, QVariant());
        return;
    }
    put("Title", currency->title());
    put("Name", currency->name());
    put("Tag", orNull(currency->tag()));
    put("FullName", orNull(currency->fullName()));
    put("Decimals", currency->decimals());
    put("Raw", currency->raw());
    put("IconPath", orNull(currency->iconPath()));
    put("FlatIconPath", orNull(currency->flatIconPath()));
    put("ChainIconPath", orNull(currency->chainIconPath()));
}

CryptoCurrency::Ptr currencyFromRow(const QVariantMap& row, const QString& prefix) {
    const auto column = [&prefix](const char* suffix) { return prefix + QLatin1String(suffix); };
    const std::optional<QString> title = text(row, column("Title"));
    if (!title || title->isEmpty())
        return nullptr;
    if (CryptoCurrency::Ptr known =
            CryptoCurrency::safeParseCurrencyFromString(*title, text(row, column("Tag"))))
        return known;
    // A token of the wallet at the time: what the row kept of it.
    CryptoCurrency::Fields fields;
    fields.title = *title;
    fields.raw = smallInteger(row, column("Raw")).value_or(-1);
    fields.name = text(row, column("Name")).value_or(QString());
    fields.decimals = smallInteger(row, column("Decimals")).value_or(1);
    fields.fullName = text(row, column("FullName"));
    fields.tag = text(row, column("Tag"));
    fields.iconPath = text(row, column("IconPath"));
    fields.flatIconPath = text(row, column("FlatIconPath"));
    fields.chainIconPath = text(row, column("ChainIconPath"));
    return std::make_shared<const CryptoCurrency>(std::move(fields));
}

} // namespace

QString Trade::amountFormatted() const {
    return formatAmount(amount);
}

QString Trade::receiveAmountFormatted() const {
    return formatAmount(receiveAmount.value_or(QString()));
}

QVariantMap Trade::toSqliteMap() const {
    QVariantMap row;
    row.insert(QStringLiteral("tradeId"), tradeId);
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("providerRaw"), providerRaw);
    writeCurrency(row, QStringLiteral("from"), from);
    writeCurrency(row, QStringLiteral("to"), to);
    row.insert(QStringLiteral("stateRaw"), stateRaw);
    row.insert(QStringLiteral("createdAt"), millis(createdAt));
    row.insert(QStringLiteral("expiredAt"), millis(expiredAt));
    row.insert(QStringLiteral("amount"), amount);
    row.insert(QStringLiteral("receiveAmount"), orNull(receiveAmount));
    row.insert(QStringLiteral("inputAddress"), orNull(inputAddress));
    row.insert(QStringLiteral("extraId"), orNull(extraId));
    row.insert(QStringLiteral("outputTransaction"), orNull(outputTransaction));
    row.insert(QStringLiteral("refundAddress"), orNull(refundAddress));
    row.insert(QStringLiteral("walletId"), orNull(walletId));
    row.insert(QStringLiteral("payoutAddress"), orNull(payoutAddress));
    row.insert(QStringLiteral("toAddressExtraId"), orNull(toAddressExtraId));
    row.insert(QStringLiteral("password"), orNull(password));
    row.insert(QStringLiteral("providerId"), orNull(providerId));
    row.insert(QStringLiteral("providerName"), orNull(providerName));
    row.insert(QStringLiteral("fromWalletAddress"), orNull(fromWalletAddress));
    row.insert(QStringLiteral("memo"), orNull(memo));
    row.insert(QStringLiteral("txId"), orNull(txId));
    row.insert(QStringLiteral("isRefund"), flag(isRefund));
    row.insert(QStringLiteral("isSendAll"), flag(isSendAll));
    row.insert(QStringLiteral("router"), orNull(router));
    row.insert(QStringLiteral("needToRegisterInSwapXyz"), flag(needToRegisterInSwapXyz));
    row.insert(QStringLiteral("sourceTokenAddress"), orNull(sourceTokenAddress));
    row.insert(QStringLiteral("sourceTokenDecimals"), orNull(sourceTokenDecimals));
    row.insert(QStringLiteral("routerData"), orNull(routerData));
    row.insert(QStringLiteral("routerValue"), orNull(routerValue));
    row.insert(QStringLiteral("routerChainId"), orNull(routerChainId));
    row.insert(QStringLiteral("sourceTokenAmountRaw"), orNull(sourceTokenAmountRaw));
    row.insert(QStringLiteral("requiresTokenApproval"), flag(requiresTokenApproval));
    row.insert(QStringLiteral("chainId"), orNull(chainId));
    row.insert(QStringLiteral("fee"), orNull(fee));
    return row;
}

Trade Trade::fromSqliteRow(const QVariantMap& row) {
    Trade t;
    t.tradeId = integer(row, QStringLiteral("tradeId")).value_or(0);
    t.id = text(row, QStringLiteral("id")).value_or(QString());
    t.providerRaw = smallInteger(row, QStringLiteral("providerRaw")).value_or(0);
    t.from = currencyFromRow(row, QStringLiteral("from"));
    t.to = currencyFromRow(row, QStringLiteral("to"));
    t.stateRaw = text(row, QStringLiteral("stateRaw")).value_or(QString());
    t.createdAt = time(row, QStringLiteral("createdAt"));
    t.expiredAt = time(row, QStringLiteral("expiredAt"));
    t.amount = text(row, QStringLiteral("amount")).value_or(QString());
    t.receiveAmount = text(row, QStringLiteral("receiveAmount"));
    t.inputAddress = text(row, QStringLiteral("inputAddress"));
    t.extraId = text(row, QStringLiteral("extraId"));
    t.outputTransaction = text(row, QStringLiteral("outputTransaction"));
    t.refundAddress = text(row, QStringLiteral("refundAddress"));
    t.walletId = text(row, QStringLiteral("walletId"));
    t.payoutAddress = text(row, QStringLiteral("payoutAddress"));
    t.toAddressExtraId = text(row, QStringLiteral("toAddressExtraId"));
    if (const std::optional<QString> stored = text(row, QStringLiteral("password")))
        t.password = openTradePassword(*stored);
    t.providerId = text(row, QStringLiteral("providerId"));
    t.providerName = text(row, QStringLiteral("providerName"));
    t.fromWalletAddress = text(row, QStringLiteral("fromWalletAddress"));
    t.memo = text(row, QStringLiteral("memo"));
    t.txId = text(row, QStringLiteral("txId"));
    t.isRefund = flagOf(row, QStringLiteral("isRefund"));
    t.isSendAll = flagOf(row, QStringLiteral("isSendAll"));
    t.router = text(row, QStringLiteral("router"));
    t.needToRegisterInSwapXyz = flagOf(row, QStringLiteral("needToRegisterInSwapXyz"));
    t.sourceTokenAddress = text(row, QStringLiteral("sourceTokenAddress"));
    t.sourceTokenDecimals = smallInteger(row, QStringLiteral("sourceTokenDecimals"));
    t.routerData = text(row, QStringLiteral("routerData"));
    t.routerValue = text(row, QStringLiteral("routerValue"));
    t.routerChainId = smallInteger(row, QStringLiteral("routerChainId"));
    t.sourceTokenAmountRaw = text(row, QStringLiteral("sourceTokenAmountRaw"));
    t.requiresTokenApproval = flagOf(row, QStringLiteral("requiresTokenApproval"));
    t.chainId = smallInteger(row, QStringLiteral("chainId"));
    const QVariant fee = row.value(QStringLiteral("fee"));
    if (!isNull(fee))
        t.fee = fee.toDouble();
    return t;
}

qint64 Trade::save() {
    QVariantMap row = toSqliteMap();
    // Null lets the table number a new row.
    if (tradeId == 0)
        row.insert(QStringLiteral("tradeId"), QVariant());
    if (password)
        row.insert(QStringLiteral("password"), sealTradePassword(*password));
    AppDatabase& db = appDatabase();
    const qint64 stored = db.transaction([&] {
        // "replace" would delete a row of the same id text whoever holds it; only this provider's own
        // row may be replaced.
        const auto holders =
            db.query(kTable, {QStringLiteral("providerRaw")}, QStringLiteral("id = ?"), {id});
        for (const QVariantMap& holder : holders) {
            if (holder.value(QStringLiteral("providerRaw")).toInt() != providerRaw)
                throw TradeIdClashException(
                    QStringLiteral("The trade id %1 is stored for another provider").arg(id));
        }
        return db.insert(kTable, row, AppDatabase::Conflict::replace);
    });
    tradeId = stored;
    changeListeners().notify(true);
    return tradeId;
}

QList<Trade> Trade::getAll() {
    QList<Trade> trades;
    for (const QVariantMap& row : appDatabase().query(kTable, {}, {}, {}, QStringLiteral("createdAt DESC")))
        trades.append(fromSqliteRow(row));
    return trades;
}

std::optional<Trade> Trade::findById(const QString& id) {
    const auto rows = appDatabase().query(kTable, {}, QStringLiteral("id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return fromSqliteRow(rows.first());
}

reactive::Disposer Trade::onChanged(std::function<void()> listener) {
    return changeListeners().add([listener = std::move(listener)](const bool&) { listener(); });
}

void Trade::mergeFindTradeByIdResult(const Trade& fresh) {
    if (!fresh.stateRaw.isEmpty())
        stateRaw = fresh.stateRaw;
    if (!createdAt && fresh.createdAt)
        createdAt = fresh.createdAt;
    const auto take = [](auto& mine, const auto& theirs) {
        if (theirs)
            mine = theirs;
    };
    take(expiredAt, fresh.expiredAt);
    take(isRefund, fresh.isRefund);
    // Where the user pays and is paid was shown when the trade was made; an answer must not move it.
    const auto keepShown = [this](std::optional<QString>& mine, const std::optional<QString>& theirs,
                                  const char* what) {
        if (!theirs)
            return;
        if (mine && !mine->isEmpty() && *mine != *theirs) {
            printV(QStringLiteral("Trade %1: the service's answer names another %2; the stored one is kept")
                       .arg(id, QLatin1String(what)),
                   {}, LogLevel::error);
            return;
        }
        mine = theirs;
    };
    take(receiveAmount, fresh.receiveAmount);
    keepShown(inputAddress, fresh.inputAddress, "deposit address");
    keepShown(extraId, fresh.extraId, "deposit extra id");
    take(outputTransaction, fresh.outputTransaction);
    take(refundAddress, fresh.refundAddress);
    keepShown(payoutAddress, fresh.payoutAddress, "payout address");
    take(password, fresh.password);
    take(providerId, fresh.providerId);
    take(providerName, fresh.providerName);
    take(memo, fresh.memo);
    take(txId, fresh.txId);
}

} // namespace qv
