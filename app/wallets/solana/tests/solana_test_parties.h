#pragma once
// What the Solana tests share: key holders made from a fixed seed byte, and a node record, a token currency
// for a mint.

#include "core/node.h"
#include "core/spl_token.h"
#include "wallets/solana/chain/solana_keys.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace qv::test {

inline QString text(const std::string& s) {
    return QString::fromStdString(s);
}

struct Party {
    explicit Party(std::uint8_t fill)
        : secret(32, fill), key(solanachain::publicKeyOf(secret)),
          address(text(solanachain::encodeAddress(key))) {}
    qvcommon::Bytes secret;
    qvcommon::Bytes key;
    QString address;
};

inline Node nodeAt(const QString& uri, std::optional<bool> useSSL = std::nullopt) {
    Node node;
    node.setUriRaw(uri);
    node.useSSL = useSSL;
    return node;
}

inline std::shared_ptr<const SPLToken> tokenOf(const QString& mint, int decimals) {
    SPLToken::Args args;
    args.decimal = decimals;
    args.mint = QStringLiteral("tkn");
    args.mintAddress = mint;
    args.name = QStringLiteral("Token");
    args.symbol = QStringLiteral("TKN");
    return std::make_shared<SPLToken>(args);
}

} // namespace qv::test
