#pragma once
// The WalletConnect request handler of one Solana chain: it answers a dapp's "solana_signMessage",
// "solana_signTransaction" and "solana_signAllTransactions" for the current wallet's session, after the
// user approved them on the signing sheet, and never broadcasts anything. Each request is served by the
// id it arrived with; the answer goes back through the client, followed by the way back to the dapp.

#include "walletconnect/sign_client.h"
#include "web3/wallet_connect/chain_key_model.h"
#include "web3/wallet_connect/solana_request_signing.h"
#include "web3/wallet_connect/wallet_connect_chains.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class AppStore;
class BottomSheetService;
class WalletConnectKeyService;

inline constexpr int kSolanaUnauthorizedCode = 4100;
inline constexpr auto kSolanaUnauthorizedMessage =
    "The requested account has not been authorized by the user.";
inline constexpr int kSolanaUserRejectedCode = 5000;
inline constexpr auto kSolanaUserRejectedMessage = "User rejected.";

class SolanaChainService {
public:
    // Registers the three request handlers with the client for the chain's CAIP-2 id; they hold the
    // service, so it lives as long as the client's handlers. The client is watched, not owned.
    static std::shared_ptr<SolanaChainService> create(std::shared_ptr<AppStore> appStore,
                                                      std::shared_ptr<BottomSheetService> bottomSheetService,
                                                      SolanaChainId chain, QPointer<qvwc::SignClient> client,
                                                      std::shared_ptr<WalletConnectKeyService> keyService);

    SolanaChainId chain() const { return m_chain; }
    // "solana:" and the chain's genesis-hash prefix.
    QString chainId() const;

private:
    SolanaChainService(std::shared_ptr<AppStore> appStore,
                       std::shared_ptr<BottomSheetService> bottomSheetService, SolanaChainId chain,
                       QPointer<qvwc::SignClient> client,
                       std::shared_ptr<WalletConnectKeyService> keyService);

    // One request from its arrival to its answer; holds the service while it waits for the user.
    static QCoro::Task<> serve(std::shared_ptr<SolanaChainService> self, SolanaSupportedMethods method,
                               qvwc::SessionRequest request);
    // What the request is answered, from reading to signing; none when the client went meanwhile.
    QCoro::Task<std::optional<SolanaOutcome<QJsonObject>>>
    decide(SolanaSupportedMethods method, qvwc::SessionRequest request, ChainKeyModel key);
    // The current wallet's key model when the session of the topic is that wallet's.
    std::optional<ChainKeyModel> authorizedKey(const QString& topic) const;
    void rejectUnauthorizedRequest(const qvwc::SessionRequest& request);

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<BottomSheetService> m_bottomSheetService;
    SolanaChainId m_chain;
    QPointer<qvwc::SignClient> m_client;
    std::shared_ptr<WalletConnectKeyService> m_keyService;
};

} // namespace qv
