#pragma once

#include "web3/wallet_connect/bottom_sheet_service.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qvwc {
class SignClient;
}

namespace qv {

// What the WalletConnect request handlers share: accounts and sessions, the signing prompt and the way
// back to the dapp. The prompt and the way back reach the service and the sheet queue through the service
// registry at each call, so after a wallet change they work with the new client.
class MethodsUtils {
public:
    // The session in its wire form ({"namespaces": {"eip155": {"accounts": ["eip155:1:0x…"], …}}}): true
    // when one of its accounts is the given address. Malformed parts of a session count as no accounts.
    static bool isSessionOwnedByWallet(const std::optional<QJsonObject>& session, const QString& address);
    // Hex addresses ("0x…") compare in any letter case; every other address (Base58) exactly.
    static bool isSameAccount(const QString& first, const QString& second);

    // Shows the signing sheet of a dapp's request and waits: true when the user approved (one or all),
    // false when rejected or the sheet closed without an answer.
    static QCoro::Task<bool> requestApproval(QString message, std::optional<QString> address, QString chainId,
                                             QString method, QString topic, QString transportType,
                                             QList<WCConnectionModel> extraModels = {},
                                             std::optional<WCVerifyContext> verifyContext = std::nullopt);
    // Takes the user back to the dapp of the topic (`peerMetadata` is the dapp's metadata, holding its
    // "redirect" links), or, where that cannot be done, shows the go-back sheet. Returns at once.
    static void handleRedirect(QString topic, QJsonObject peerMetadata, std::optional<QString> message,
                               bool success = false);
    // After 100 ms asks the client to open the dapp's native link; a client error runs `onFailure`.
    static QCoro::Task<> openApp(QString topic, QJsonObject peerMetadata, std::function<void()> onFailure);
    // Queues the go-back sheet (closing by itself after 3 s on success) and waits until it closes.
    static QCoro::Task<> goBackModal(std::optional<QString> message, bool success, QString title);
    // The registry's service's current client; null when there is none.
    static qvwc::SignClient* walletKit();
};

} // namespace qv
