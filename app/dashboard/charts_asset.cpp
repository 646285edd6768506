#include "dashboard/charts_asset.h"

#include "core/app_database.h"
#include "core/qova_exception.h"
#include "dashboard/price_data.h"

namespace qv {

namespace {
const QString kTable = QStringLiteral("ChartsAssets");
} // namespace

void ChartsAsset::insert() const {
    appDatabase().insert(kTable, toJson(), AppDatabase::Conflict::replace);
}

void ChartsAsset::remove() const {
    appDatabase().deleteRows(kTable, QStringLiteral("asset = ?"), {asset->apiString()});
}

QList<ChartsAsset> ChartsAsset::get() {
    QList<ChartsAsset> assets;
    for (const auto& row : appDatabase().query(kTable))
        assets.push_back(fromJson(row));
    return assets;
}

QVariantMap ChartsAsset::toJson() const {
    return {{QStringLiteral("asset"), asset->apiString()}, {QStringLiteral("isFavorite"), isFavorite}};
}

ChartsAsset ChartsAsset::fromJson(const QVariantMap& row) {
    const PriceCurrency currency = currencyFromApiString(row.value(QStringLiteral("asset")).toString());
    const auto* coin = std::get_if<CryptoCurrency::Ptr>(&currency);
    if (!coin)
        throw ArgumentException(QStringLiteral("a followed asset is not a coin"));
    // SQLite hands the flag back as an integer; anything but 0 is set.
    return {*coin, row.value(QStringLiteral("isFavorite")).toLongLong() != 0};
}

} // namespace qv
