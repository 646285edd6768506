#include "wallets/bitcoin/addresses/bitcoin_wallet_addresses.h"

#include "core/money.h"
#include "core_services/lnurl.h"
#include "core_services/payment_uri.h"
#include "wallets/bitcoin/addresses/bitcoin_receive_page_option.h"
#include "wallets/bitcoin/lightning/lightning_wallet.h"
#include "wallets/bitcoin/payjoin/payjoin_manager.h"

#include <QDebug>

namespace qv {

QList<ReceivePageOption> BitcoinWalletAddresses::receivePageOptions() const {
    if (isHardwareWallet())
        return {BitcoinReceivePageOption::standard};
    return {BitcoinReceivePageOption::lightning, BitcoinReceivePageOption::silentPayments,
            BitcoinReceivePageOption::standard,  BitcoinReceivePageOption::taproot,
            BitcoinReceivePageOption::segwit,    BitcoinReceivePageOption::segwitCompatible,
            BitcoinReceivePageOption::legacy};
}

QString BitcoinWalletAddresses::getLnurlOfLightningAddress(const QString& lightningAddress) {
    const auto parts = lightningAddress.split(QLatin1Char('@'));
    return LNURL::encode(QStringLiteral("https://") + parts.last() + QStringLiteral("/.well-known/lnurlp/") +
                         parts.first());
}

std::shared_ptr<PaymentURI> BitcoinWalletAddresses::getPaymentUri(const QString& amount) {
    const QString receive = address();
    if (addressPageType() == BitcoinAddressType::lightning && lightningWallet())
        return std::make_shared<LightningPaymentRequest>(receive, amount,
                                                         getLnurlOfLightningAddress(receive));
    return std::make_shared<BitcoinURI>(receive, amount, payjoinEndpoint.get().value_or(QString()));
}

QCoro::Task<std::shared_ptr<PaymentURI>> BitcoinWalletAddresses::getPaymentRequestUri(QString amount) {
    const auto wallet = lightningWallet();
    if (addressPageType() != BitcoinAddressType::lightning || !wallet)
        co_return getPaymentUri(amount);
    const auto sats = amount.isEmpty() ? std::nullopt : tryParseFixed(amount, 8);
    if (!sats)
        co_return getPaymentUri(amount);
    const QString receive = address();
    const auto invoice = co_await wallet->getBolt11Invoice(static_cast<std::uint64_t>(*sats));
    co_return std::make_shared<LightningPaymentRequest>(receive, amount, getLnurlOfLightningAddress(receive),
                                                        invoice);
}

bool BitcoinWalletAddresses::containsAddress(const QString& address) const {
    return ElectrumWalletAddresses::containsAddress(address) || lightningAddress.get() == address;
}

QString BitcoinWalletAddresses::addressForBuy() const {
    for (const auto& r : allAddresses())
        if (isInCurrentAccount(*r) && r->type == BitcoinAddressType::p2wpkh && !r->isHidden && !r->isUsed())
            return r->address;
    return address();
}

QString BitcoinWalletAddresses::addressForExchange() const {
    const QString fresh = ElectrumWalletAddresses::addressForExchange();
    const auto type = addressPageType();
    if (type != BitcoinAddressType::p2sp && type != BitcoinAddressType::lightning)
        return fresh;
    for (const auto& r : receiveAddressRecords.values())
        if (!r->isUsed() && !r->isHidden && !hiddenAddresses.contains(r->address) &&
            r->type == BitcoinAddressType::p2wpkh)
            return r->address;
    return fresh;
}

QString BitcoinWalletAddresses::getAddress(BitcoinAddressType type, const HdNode& hd, int index) const {
    return generateAddressOfType(type, hd, index, network());
}

bool BitcoinWalletAddresses::isPayjoinConnectivityError(const QString& error) {
    return error.contains(QStringLiteral("error sending request for url"));
}

QCoro::Task<void> BitcoinWalletAddresses::takeUnusedReceiver() {
    currentReceiver = co_await m_payjoinManager->getUnusedReceiver(payjoinCompatibleAddress());
    payjoinEndpoint.set(QString::fromStdString(currentReceiver->endpoint()));
}

QCoro::Task<void> BitcoinWalletAddresses::initPayjoin() {
    if (!m_payjoinManager)
        co_return;
    std::optional<QString> failure;
    try {
        co_await m_payjoinManager->initPayjoin();
        co_await takeUnusedReceiver();
        // Runs on its own; each session records how it ends.
        m_payjoinManager->resumeSessions();
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    if (failure) {
        qWarning().noquote() << "payjoin: " + *failure;
        if (!isPayjoinConnectivityError(*failure))
            throw std::runtime_error(failure->toStdString());
    }
}

QCoro::Task<void> BitcoinWalletAddresses::newPayjoinReceiver() {
    if (!m_payjoinManager)
        co_return;
    std::optional<QString> failure;
    try {
        co_await takeUnusedReceiver();
        m_payjoinManager->spawnReceiver(*currentReceiver);
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    if (failure) {
        qWarning().noquote() << "payjoin: " + *failure;
        if (!isPayjoinConnectivityError(*failure))
            throw std::runtime_error(failure->toStdString());
    }
}

void BitcoinWalletAddresses::clearPayjoinReceiver() {
    currentReceiver.reset();
    payjoinEndpoint.set(std::nullopt);
}

QString BitcoinWalletAddresses::toString() const {
    return QStringLiteral("payjoinEndpoint: ") + payjoinEndpoint.get().value_or(QString());
}

} // namespace qv
