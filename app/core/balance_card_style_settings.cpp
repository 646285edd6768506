#include "balance_card_style_settings.h"

#include "app_database.h"
#include "db_values.h"

namespace qv {
namespace {

const QString kTable = QStringLiteral("BalanceCardStyleSettings");

bool storedOne(const QVariantMap& row, const QString& key) {
    const QVariant v = row.value(key);
    return dbv::isInteger(v) && v.toLongLong() == 1;
}

} // namespace

QVariantMap BalanceCardStyleSettings::toJson() const {
    return {
        {QStringLiteral("walletInfoId"), walletInfoId},
        {QStringLiteral("accountIndex"), accountIndex},
        {QStringLiteral("gradientIndex"), gradientIndex},
        {QStringLiteral("hidden"), dbv::boolColumn(hidden)},
        {QStringLiteral("useSpecialDesign"), dbv::boolColumn(useSpecialDesign)},
        {QStringLiteral("backgroundImagePath"), backgroundImagePath},
        {QStringLiteral("iconStyleIndex"), iconStyleIndex},
        {QStringLiteral("isGradientOnly"), dbv::boolColumn(isGradientOnly)},
        {QStringLiteral("cardOrder"), cardOrder},
    };
}

BalanceCardStyleSettings BalanceCardStyleSettings::fromJson(const QVariantMap& row) {
    BalanceCardStyleSettings s;
    s.walletInfoId = dbv::requiredInt(row, QStringLiteral("walletInfoId"));
    s.accountIndex = int(dbv::requiredInt(row, QStringLiteral("accountIndex")));
    s.gradientIndex = int(dbv::requiredInt(row, QStringLiteral("gradientIndex")));
    s.useSpecialDesign = storedOne(row, QStringLiteral("useSpecialDesign"));
    s.hidden = storedOne(row, QStringLiteral("hidden"));
    s.backgroundImagePath = dbv::strictText(row, QStringLiteral("backgroundImagePath"));
    s.iconStyleIndex = int(dbv::strictInt(row, QStringLiteral("iconStyleIndex"), 0));
    s.isGradientOnly = storedOne(row, QStringLiteral("isGradientOnly"));
    s.cardOrder = int(dbv::strictInt(row, QStringLiteral("cardOrder"), -1));
    return s;
}

BalanceCardStyleSettings BalanceCardStyleSettings::fromCardDesign(int accountIndex, int cardOrder,
                                                                  const CardDesign& design, qint64 walletId,
                                                                  std::optional<int> gradientIndexOverride,
                                                                  bool hidden, int iconStyleIndex) {
    BalanceCardStyleSettings s;
    if (gradientIndexOverride) {
        s.gradientIndex = *gradientIndexOverride;
    } else {
        const auto& presets = CardDesign::presetGradients();
        const auto it = std::find(presets.begin(), presets.end(), design.gradient);
        s.gradientIndex = it == presets.end() ? -1 : int(it - presets.begin());
    }
    s.useSpecialDesign = design.backgroundType == CardDesignBackgroundTypes::svgFull;
    s.isGradientOnly = design.backgroundType == CardDesignBackgroundTypes::gradientOnly;
    s.backgroundImagePath =
        design.backgroundType == CardDesignBackgroundTypes::image ? design.imagePath : QString();
    s.hidden = hidden;
    s.iconStyleIndex = iconStyleIndex;
    s.cardOrder = cardOrder;
    s.accountIndex = accountIndex;
    s.walletInfoId = walletId;
    return s;
}

BalanceCardStyleSettings BalanceCardStyleSettings::copyWith(int newAccountIndex) const {
    BalanceCardStyleSettings s = *this;
    s.accountIndex = newAccountIndex;
    return s;
}

void BalanceCardStyleSettings::insert() const {
    appDatabase().insert(kTable, toJson(), AppDatabase::Conflict::replace);
}

std::optional<BalanceCardStyleSettings> BalanceCardStyleSettings::get(qint64 walletId, int accountIndex) {
    const auto rows = appDatabase().query(kTable, {}, QStringLiteral("walletInfoId = ? AND accountIndex = ?"),
                                          {walletId, accountIndex});
    if (rows.isEmpty())
        return std::nullopt;
    return fromJson(rows.first());
}

QList<BalanceCardStyleSettings> BalanceCardStyleSettings::getAll(qint64 walletId) {
    QList<BalanceCardStyleSettings> out;
    for (const auto& row : appDatabase().query(kTable, {}, QStringLiteral("walletInfoId = ?"), {walletId}))
        out.append(fromJson(row));
    return out;
}

void BalanceCardStyleSettings::setOrder(qint64 walletId, const CardOrderMap& order) {
    storeOrder(walletId, order, false);
}

void BalanceCardStyleSettings::setVisibleOrder(qint64 walletId, const CardOrderMap& order) {
    storeOrder(walletId, order, true);
}

void BalanceCardStyleSettings::storeOrder(qint64 walletId, const CardOrderMap& order, bool visible) {
    if (order.empty())
        return;
    AppDatabase& db = appDatabase();
    // The updates and the rows for cards that had none go in together, so a failure leaves no half
    // order behind.
    db.transaction([&] {
        std::vector<std::pair<int, int>> withoutRow;
        for (const auto& [accountIndex, position] : order) {
            QVariantMap values{{QStringLiteral("cardOrder"), position}};
            if (visible)
                values.insert(QStringLiteral("hidden"), 0);
            const int changed =
                db.update(kTable, values, QStringLiteral("walletInfoId = ? AND accountIndex = ?"),
                          {walletId, accountIndex});
            if (changed == 0)
                withoutRow.emplace_back(accountIndex, position);
        }
        for (const auto& [accountIndex, position] : withoutRow) {
            BalanceCardStyleSettings row;
            row.walletInfoId = walletId;
            row.accountIndex = accountIndex;
            row.gradientIndex = -1;
            row.hidden = false;
            row.useSpecialDesign = true;
            row.iconStyleIndex = 0;
            row.isGradientOnly = false;
            row.cardOrder = position;
            db.insert(kTable, row.toJson(), AppDatabase::Conflict::ignore);
        }
    });
}

CardDesign CardDesign::fromStyleSettings(const BalanceCardStyleSettings* settings,
                                         const CryptoCurrency::Ptr& currency) {
    if (!settings)
        return forCurrencySpecial(currency);
    const BalanceCardStyleSettings& s = *settings;
    if (s.isGradientOnly) {
        const CardGradient gradient = gradientForStoredIndex(s.gradientIndex, currency);
        const CardColorCombination colors = preferredColorCombination(gradient).value_or(
            hasSpecialDesign(currency) ? forCurrencySpecial(currency).colorCombination
                                       : CardColorCombination::dark());
        return gradientOnlyDesign().withGradientAndColorCombination(gradient, colors);
    }
    if (!s.backgroundImagePath.isEmpty()) {
        return {{{0xFF000000}, GradientAlignment::topCenter, GradientAlignment::bottomCenter},
                s.backgroundImagePath,
                CardDesignBackgroundTypes::svgIcon,
                CardColorCombination::dark(),
                false};
    }
    if (s.useSpecialDesign && s.gradientIndex != -1)
        return forCurrencySpecial(currency).withGradient(gradientForStoredIndex(s.gradientIndex, currency));
    if (!s.useSpecialDesign && s.gradientIndex == -1) {
        const CardDesign special = forCurrencySpecial(currency);
        return forCurrencyIcon(currency)
            .withGradientAndColorCombination(special.gradient, special.colorCombination)
            .withIconStyleIndex(s.iconStyleIndex, currency);
    }
    if (!s.useSpecialDesign) {
        const CardGradient gradient = gradientForStoredIndex(s.gradientIndex, currency);
        const CardDesign icon = forCurrencyIcon(currency);
        const CardColorCombination colors = preferredColorCombination(gradient).value_or(
            hasSpecialDesign(currency) ? forCurrencySpecial(currency).colorCombination
                                       : icon.colorCombination);
        return icon.withGradientAndColorCombination(gradient, colors)
            .withIconStyleIndex(s.iconStyleIndex, currency);
    }
    return forCurrencySpecial(currency);
}

} // namespace qv
