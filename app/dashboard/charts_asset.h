#pragma once
// One currency whose prices the user follows, its row in the "ChartsAssets" table, and whether it is the
// pinned one shown large on the charts page.

#include "core/crypto_currency.h"

#include <QList>
#include <QVariantMap>

namespace qv {

struct ChartsAsset {
    CryptoCurrency::Ptr asset;
    bool isFavorite = false;

    // Replaces a row of the same currency.
    void insert() const;
    void remove() const;
    // Every row, in the order the table gives them. Throws for a row whose currency does not read.
    static QList<ChartsAsset> get();

    QVariantMap toJson() const;
    static ChartsAsset fromJson(const QVariantMap& row);
};

} // namespace qv
