#include "wallets/bitcoin/addresses/bitcoin_address_type.h"

#include "core/qova_exception.h"

#include <array>
#include <utility>

namespace qv {
namespace {

const std::array<std::pair<BitcoinAddressType, const char*>, 8> kTexts{{
    {BitcoinAddressType::p2pkh, "P2PKH"},
    {BitcoinAddressType::p2wpkh, "P2WPKH"},
    {BitcoinAddressType::p2tr, "P2TR"},
    {BitcoinAddressType::p2wsh, "P2WSH"},
    {BitcoinAddressType::p2shP2wpkh, "P2SH/P2WPKH"},
    {BitcoinAddressType::mweb, "MWEB"},
    {BitcoinAddressType::p2sp, "P2SP"},
    {BitcoinAddressType::lightning, "Lightning"},
}};

} // namespace

QString addressTypeText(BitcoinAddressType type) {
    for (const auto& [t, text] : kTexts)
        if (t == type)
            return QString::fromLatin1(text);
    return {};
}

BitcoinAddressType addressTypeFromText(const QString& text) {
    for (const auto& [t, name] : kTexts)
        if (text == QLatin1String(name))
            return t;
    throw ArgumentException(QStringLiteral("Unknown address type: ") + text);
}

} // namespace qv
