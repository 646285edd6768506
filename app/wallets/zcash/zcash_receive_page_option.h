#pragma once
// The receive address types of a Zcash wallet, as the receive pages offer them.

#include "core/wallet_addresses.h"

#include <QList>
#include <QString>

namespace qv::zcashwallet {

enum class ZcashAddressType {
    transparent,
    transparentRotated,
    shieldedSapling,
    shieldedOrchard,
    unifiedType
};

struct ZcashReceivePageOption : ReceivePageOption {
    ZcashReceivePageOption(ZcashAddressType type, QString value, QString iconPath, QString description,
                           bool isCommon)
        : ReceivePageOption(std::move(value), std::move(iconPath), std::move(description), isCommon, false),
          type(type) {}
    ZcashAddressType type;

    // Orchard, Sapling, unified, disposable transparent, static transparent.
    static QList<ZcashReceivePageOption> allOptionsFor(bool ironwood);
    // The Orchard option names its default pool as Orchard.
    static ZcashReceivePageOption fromType(ZcashAddressType type);
    static ZcashReceivePageOption shieldedOrchard(bool ironwood = false);
    // The stored text "ZcashAddressType.<member>"; an unknown text is Orchard, logged.
    static ZcashAddressType typeFromString(const QString& text);
    static QString typeToString(ZcashAddressType type);
    // The option a picker handed back, matched by its label.
    static std::optional<ZcashAddressType> typeOfOption(const ReceivePageOption& option);
};

} // namespace qv::zcashwallet
