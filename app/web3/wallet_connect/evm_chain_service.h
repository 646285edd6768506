#pragma once
// The WalletConnect request handler of one EVM chain: it answers a dapp's message, typed-data and
// transaction requests for the current wallet's session once the user approved them on the signing
// sheet, signing with the wallet's key (and, for "eth_sendTransaction", broadcasting through the wallet's
// node). Each request is served by the id it arrived with; the answer goes back through the client,
// followed by the way back to the dapp.

#include "walletconnect/sign_client.h"
#include "web3/wallet_connect/chain_key_model.h"
#include "web3/wallet_connect/evm_request_signing.h"
#include "web3/wallet_connect/wallet_connect_chains.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class AppStore;
class BottomSheetService;
class WalletConnectKeyService;

// The answer to a transaction request for another chain than the wallet's selected one (EIP-1193).
inline constexpr int kEvmChainDisconnectedCode = 4901;
inline constexpr auto kEvmChainDisconnectedMessage = "The wallet is not connected to the requested chain";

class EvmChainServiceImpl {
public:
    // Registers the chain's event emitters and the six request handlers with the client for the chain's
    // CAIP-2 id; the handlers hold the service, so it lives as long as they do. The client is watched,
    // not owned.
    static std::shared_ptr<EvmChainServiceImpl> create(std::shared_ptr<AppStore> appStore,
                                                       std::shared_ptr<BottomSheetService> bottomSheetService,
                                                       EVMChainId chain, QPointer<qvwc::SignClient> client,
                                                       std::shared_ptr<WalletConnectKeyService> keyService);

    EVMChainId chain() const { return m_chain; }
    // The registry's CAIP-2 identifier of the chain ("eip155:1", …).
    QString getChainId() const;

private:
    EvmChainServiceImpl(std::shared_ptr<AppStore> appStore,
                        std::shared_ptr<BottomSheetService> bottomSheetService, EVMChainId chain,
                        QPointer<qvwc::SignClient> client,
                        std::shared_ptr<WalletConnectKeyService> keyService);

    // One request from its arrival to its answer; holds the service while it waits for the user. A
    // failure before the sheet that the steps do not answer themselves is answered -32602 here.
    static QCoro::Task<> serve(std::shared_ptr<EvmChainServiceImpl> self, qvwc::SessionRequest request);
    QCoro::Task<> signMessage(qvwc::SessionRequest request);
    QCoro::Task<> signTypedData(qvwc::SessionRequest request);
    QCoro::Task<> transaction(qvwc::SessionRequest request);

    bool isPending(const qvwc::SessionRequest& request) const;
    // The current wallet's first key model for its chain when the session of the topic is that wallet's
    // and the account (when one is named) is its address.
    std::optional<ChainKeyModel> authorizedKey(const QString& topic,
                                               const std::optional<QString>& account) const;
    void rejectUnauthorizedRequest(const qvwc::SessionRequest& request);
    // Logs the request; the current wallet's key when the request is still pending and made for the wallet's
    // session and account, else none, the request answered 4100 when it is not the wallet's.
    std::optional<ChainKeyModel> admittedKey(const qvwc::SessionRequest& request,
                                             const std::optional<QString>& account);
    // Sends the answer without waiting, then takes the user back to the dapp.
    void respond(const qvwc::SessionRequest& request, EvmOutcome<QJsonValue> answer);

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<BottomSheetService> m_bottomSheetService;
    EVMChainId m_chain;
    QPointer<qvwc::SignClient> m_client;
    std::shared_ptr<WalletConnectKeyService> m_keyService;
};

} // namespace qv
