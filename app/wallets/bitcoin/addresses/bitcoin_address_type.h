#pragma once
// The receive address kinds of the Bitcoin-family wallets, named everywhere (stored forms too) by
// their texts.

#include <QString>

#include <functional>

namespace qv {

enum class BitcoinAddressType { p2pkh, p2wpkh, p2tr, p2wsh, p2shP2wpkh, mweb, p2sp, lightning };

// "P2PKH", "P2WPKH", "P2TR", "P2WSH", "P2SH/P2WPKH", "MWEB", "P2SP", "Lightning".
QString addressTypeText(BitcoinAddressType type);
// ArgumentException "Unknown address type: <text>" for any other text.
BitcoinAddressType addressTypeFromText(const QString& text);

} // namespace qv
