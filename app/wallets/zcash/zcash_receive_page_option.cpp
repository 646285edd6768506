#include "wallets/zcash/zcash_receive_page_option.h"

#include "core_services/print_v.h"

namespace qv::zcashwallet {

namespace {

const QString kIcons = QStringLiteral("assets/new-ui/address-type-picker-icons/zec/");

const QList<std::pair<ZcashAddressType, QString>>& typeNames() {
    static const QList<std::pair<ZcashAddressType, QString>> names{
        {ZcashAddressType::transparent, QStringLiteral("ZcashAddressType.transparent")},
        {ZcashAddressType::transparentRotated, QStringLiteral("ZcashAddressType.transparentRotated")},
        {ZcashAddressType::shieldedSapling, QStringLiteral("ZcashAddressType.shieldedSapling")},
        {ZcashAddressType::shieldedOrchard, QStringLiteral("ZcashAddressType.shieldedOrchard")},
        {ZcashAddressType::unifiedType, QStringLiteral("ZcashAddressType.unifiedType")},
    };
    return names;
}

} // namespace

ZcashReceivePageOption ZcashReceivePageOption::shieldedOrchard(bool ironwood) {
    return {ZcashAddressType::shieldedOrchard, QStringLiteral("Shielded"),
            kIcons + QStringLiteral("shielded.svg"),
            ironwood ? QStringLiteral("Default (Ironwood)") : QStringLiteral("Default (Orchard)"), true};
}

ZcashReceivePageOption ZcashReceivePageOption::fromType(ZcashAddressType type) {
    switch (type) {
    case ZcashAddressType::shieldedSapling:
        return {type, QStringLiteral("Legacy Shielded"), kIcons + QStringLiteral("sapling.svg"),
                QStringLiteral("Sapling"), false};
    case ZcashAddressType::unifiedType:
        return {type, QStringLiteral("Unified"), kIcons + QStringLiteral("unified.svg"),
                QStringLiteral("Compatible Shielded"), true};
    case ZcashAddressType::transparentRotated:
        return {type, QStringLiteral("Transparent"), kIcons + QStringLiteral("transparent.svg"),
                QStringLiteral("Disposable"), true};
    case ZcashAddressType::transparent:
        return {type, QStringLiteral("Public"), kIcons + QStringLiteral("public.svg"),
                QStringLiteral("Static & Transparent"), false};
    case ZcashAddressType::shieldedOrchard:
        break;
    }
    return shieldedOrchard(false);
}

QList<ZcashReceivePageOption> ZcashReceivePageOption::allOptionsFor(bool ironwood) {
    return {shieldedOrchard(ironwood), fromType(ZcashAddressType::shieldedSapling),
            fromType(ZcashAddressType::unifiedType), fromType(ZcashAddressType::transparentRotated),
            fromType(ZcashAddressType::transparent)};
}

ZcashAddressType ZcashReceivePageOption::typeFromString(const QString& text) {
    for (const auto& [type, name] : typeNames()) {
        if (name == text)
            return type;
    }
    printV(QStringLiteral("Not found for: ") + text);
    return ZcashAddressType::shieldedOrchard;
}

QString ZcashReceivePageOption::typeToString(ZcashAddressType type) {
    for (const auto& [known, name] : typeNames()) {
        if (known == type)
            return name;
    }
    return QStringLiteral("ZcashAddressType.shieldedOrchard");
}

std::optional<ZcashAddressType> ZcashReceivePageOption::typeOfOption(const ReceivePageOption& option) {
    for (const ZcashReceivePageOption& known : allOptionsFor(false)) {
        if (known.value == option.value)
            return known.type;
    }
    return std::nullopt;
}

} // namespace qv::zcashwallet
