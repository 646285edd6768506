#pragma once

#include "card_design.h"

#include <QList>
#include <QVariantMap>

#include <optional>
#include <utility>
#include <vector>

namespace qv {

// Account index to position, in order.
using CardOrderMap = std::vector<std::pair<int, int>>;

// The stored look and place of one balance card; one row of BalanceCardStyleSettings per wallet and
// account index.
class BalanceCardStyleSettings {
public:
    qint64 walletInfoId = 0;
    int accountIndex = 0;   // an account, or a negative index the caller uses for another card
    int gradientIndex = -1; // 0 to 9 a preset, 10 the special design's gradient, -1 none
    bool hidden = false;
    bool useSpecialDesign = false;
    QString backgroundImagePath;
    int iconStyleIndex = 0;
    bool isGradientOnly = false;
    int cardOrder = -1; // negative: no position
    bool operator==(const BalanceCardStyleSettings&) const = default;

    QVariantMap toJson() const;
    // Throws DeserializeException for a missing or non-integer key column or a value of another kind.
    static BalanceCardStyleSettings fromJson(const QVariantMap& row);
    static BalanceCardStyleSettings fromCardDesign(int accountIndex, int cardOrder, const CardDesign& design,
                                                   qint64 walletId,
                                                   std::optional<int> gradientIndexOverride = std::nullopt,
                                                   bool hidden = false, int iconStyleIndex = 0);
    BalanceCardStyleSettings copyWith(int newAccountIndex) const;

    // Insert-or-replace: overwrites the card's earlier row.
    void insert() const;
    static std::optional<BalanceCardStyleSettings> get(qint64 walletId, int accountIndex);
    static QList<BalanceCardStyleSettings> getAll(qint64 walletId);
    // Store the positions of cards; setVisibleOrder also shows every card it names. A card without a row
    // gets one showing the special design. All or nothing.
    static void setOrder(qint64 walletId, const CardOrderMap& order);
    static void setVisibleOrder(qint64 walletId, const CardOrderMap& order);

private:
    static void storeOrder(qint64 walletId, const CardOrderMap& order, bool visible);
};

} // namespace qv
