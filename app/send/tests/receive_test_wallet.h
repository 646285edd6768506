#pragma once
// A wallet for the receive tests: an address book with one shown address, the payment URI the engine
// would give for it, and the receive options; the wallet counts its saves.

#include "stub_wallet.h"

#include "core/wallet_addresses.h"
#include "core_services/payment_uri.h"

#include <functional>
#include <memory>
#include <optional>

namespace qv::test {

// The address book of a test wallet: one shown address, the URI the engine would give, the options.
class RequestBook : public WalletAddresses {
public:
    RequestBook() : WalletAddresses(nullptr) {}
    QString shown;
    std::function<std::shared_ptr<PaymentURI>(const QString& address, const QString& amount)> makeUri;
    QList<ReceivePageOption> options{ReceivePageOption(QStringLiteral("mainnet"))};
    QString address() const override { return shown; }
    void setAddress(const QString& a) override { shown = a; }
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> updateAddressesInBox() override { co_return; }
    std::shared_ptr<PaymentURI> getPaymentUri(const QString& amount) override {
        return makeUri ? makeUri(shown, amount) : nullptr;
    }
    QList<ReceivePageOption> receivePageOptions() const override { return options; }
};

class ReceiveWallet : public test::StubWallet {
public:
    ReceiveWallet(WalletType type, std::optional<int> chain = std::nullopt)
        : StubWallet(test::walletInfoFor(QStringLiteral("receive"), type), nullptr, type, std::nullopt),
          m_chain(chain) {}
    RequestBook book;
    std::function<bool(const ReceivePageOption&)> available;
    int saves = 0;
    WalletAddresses& walletAddresses() override { return book; }
    std::optional<int> chainId() const override { return m_chain; }
    bool receiveOptionAvailable(const ReceivePageOption& o) const override {
        return !available || available(o);
    }
    QCoro::Task<void> save() override {
        ++saves;
        co_return;
    }

private:
    std::optional<int> m_chain;
};

} // namespace qv::test
