#pragma once
// The Bitcoin address book: the Electrum one with receive options, payment requests (payjoin
// endpoint, Lightning), and fixed P2WPKH addresses for buy and exchange providers.

#include "wallets/bitcoin/addresses/electrum_wallet_addresses.h"

#include "payjoin/receiver.h"

namespace qv {

namespace payjoin {
class PayjoinManager;
}

class BitcoinWalletAddresses : public ElectrumWalletAddresses {
public:
    using ElectrumWalletAddresses::ElectrumWalletAddresses;

    // None until a payjoin receiver is set up; the endpoint of currentReceiver, put into payment URIs.
    reactive::Observable<std::optional<QString>> payjoinEndpoint;
    std::optional<qvpayjoin::Receiver> currentReceiver;

    // The wallet's payjoin manager, given by the engine; payjoin stays off without one.
    void setPayjoinManager(payjoin::PayjoinManager* manager) { m_payjoinManager = manager; }
    payjoin::PayjoinManager* payjoinManager() const { return m_payjoinManager; }
    // Sets up the receiver the receive page shows and resumes the open sessions. Connectivity
    // failures are logged and end it quietly; others reach the caller.
    QCoro::Task<void> initPayjoin();
    // A fresh receiver once the current one is being used, so that the next payer gets a new endpoint.
    QCoro::Task<void> newPayjoinReceiver();
    // When the sessions are stopped: no endpoint is offered any more.
    void clearPayjoinReceiver();
    static bool isPayjoinConnectivityError(const QString& error);

    QList<ReceivePageOption> receivePageOptions() const override;
    std::shared_ptr<PaymentURI> getPaymentUri(const QString& amount) override;
    QCoro::Task<std::shared_ptr<PaymentURI>> getPaymentRequestUri(QString amount) override;
    bool containsAddress(const QString& address) const override;
    QString addressForBuy() const override;
    QString addressForExchange() const override;
    QString getAddress(BitcoinAddressType type, const HdNode& hd, int index) const override;
    // "payjoinEndpoint: " and the endpoint.
    QString toString() const;

    // "https://<domain>/.well-known/lnurlp/<user>" as an LNURL.
    static QString getLnurlOfLightningAddress(const QString& lightningAddress);

private:
    QCoro::Task<void> takeUnusedReceiver();
    payjoin::PayjoinManager* m_payjoinManager = nullptr;
};

} // namespace qv
