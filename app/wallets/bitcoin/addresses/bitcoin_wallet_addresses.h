#pragma once
// The Bitcoin address book: the Electrum one with receive options, payment requests (payjoin
// endpoint, Lightning), and fixed P2WPKH addresses for buy and exchange providers.

#include "wallets/bitcoin/addresses/electrum_wallet_addresses.h"

namespace qv {

class BitcoinWalletAddresses : public ElectrumWalletAddresses {
public:
    using ElectrumWalletAddresses::ElectrumWalletAddresses;

    // None until a payjoin receiver is set up; the payjoin sessions are not built yet.
    reactive::Observable<std::optional<QString>> payjoinEndpoint;

    QList<ReceivePageOption> receivePageOptions() const override;
    std::shared_ptr<PaymentURI> getPaymentUri(const QString& amount) override;
    QCoro::Task<std::shared_ptr<PaymentURI>> getPaymentRequestUri(QString amount);
    bool containsAddress(const QString& address) const override;
    QString addressForBuy() const override;
    QString addressForExchange() const override;
    QString getAddress(BitcoinAddressType type, const HdNode& hd, int index) const override;
    // "payjoinEndpoint: " and the endpoint.
    QString toString() const;

    // "https://<domain>/.well-known/lnurlp/<user>" as an LNURL.
    static QString getLnurlOfLightningAddress(const QString& lightningAddress);
};

} // namespace qv
