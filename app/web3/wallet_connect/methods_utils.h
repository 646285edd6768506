#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qv {

// What the WalletConnect request handlers share about accounts and sessions.
class MethodsUtils {
public:
    // The session in its wire form ({"namespaces": {"eip155": {"accounts": ["eip155:1:0x…"], …}}}): true
    // when one of its accounts is the given address. Malformed parts of a session count as no accounts.
    static bool isSessionOwnedByWallet(const std::optional<QJsonObject>& session, const QString& address);
    // Hex addresses ("0x…") compare in any letter case; every other address (Base58) exactly.
    static bool isSameAccount(const QString& first, const QString& second);
};

} // namespace qv
