#include "wallets/bitcoin/addresses/address_encodings.h"

#include "core/qova_exception.h"

#include <stdexcept>

namespace qv {
namespace {

using KeyEncoder = btc::ScriptDestination (*)(qvcommon::ByteView);

QString encodeChild(KeyEncoder encoder, const HdNode& hd, int index, const btc::Network& network) {
    if (index < 0)
        throw ArgumentException(QStringLiteral("Child index must not be negative"));
    const HdNode child = hd.derive(static_cast<std::uint32_t>(index));
    try {
        return QString::fromStdString(btc::encodeAddress(encoder(child.publicKey()), network));
    } catch (const qvcommon::CryptoError& e) {
        throw ArgumentException(QString::fromUtf8(e.what()));
    }
}

qvcommon::ByteView bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

} // namespace

QString generateP2PKHAddress(const HdNode& hd, int index, const btc::Network& network) {
    return encodeChild(&btc::p2pkhOfKey, hd, index, network);
}
QString generateP2SHAddress(const HdNode& hd, int index, const btc::Network& network) {
    return encodeChild(&btc::p2shP2wpkhOfKey, hd, index, network);
}
QString generateP2WPKHAddress(const HdNode& hd, int index, const btc::Network& network) {
    return encodeChild(&btc::p2wpkhOfKey, hd, index, network);
}
QString generateP2WSHAddress(const HdNode& hd, int index, const btc::Network& network) {
    return encodeChild(&btc::p2wshOfKey, hd, index, network);
}
QString generateP2TRAddress(const HdNode& hd, int index, const btc::Network& network) {
    return encodeChild(&btc::p2trOfKey, hd, index, network);
}

QString generateAddressOfType(BitcoinAddressType type, const HdNode& hd, int index,
                              const btc::Network& network) {
    switch (type) {
    case BitcoinAddressType::p2pkh:
        return generateP2PKHAddress(hd, index, network);
    case BitcoinAddressType::p2tr:
        return generateP2TRAddress(hd, index, network);
    case BitcoinAddressType::p2wsh:
        return generateP2WSHAddress(hd, index, network);
    case BitcoinAddressType::p2shP2wpkh:
        return generateP2SHAddress(hd, index, network);
    default:
        return generateP2WPKHAddress(hd, index, network);
    }
}

btc::ScriptDestination addressFromScript(const QByteArray& script) {
    try {
        return btc::destinationOfScript(bytesOf(script));
    } catch (const std::invalid_argument&) {
        throw ArgumentException(QStringLiteral("Invalid script"));
    }
}

QString addressFromOutputScript(const QByteArray& script, const btc::Network& network) {
    try {
        return QString::fromStdString(btc::encodeAddress(btc::destinationOfScript(bytesOf(script)), network));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace qv
