#pragma once

#include "core_forward.h"

#include <QCoroTask>
#include <qvreactive/observable_map.h>
#include <qvreactive/observable_set.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace qv {

// One of the address kinds a receive page can offer: its label, icon, description, whether the type
// picker lists it among its main options, and whether the shown label gets " Address" appended.
struct ReceivePageOption {
    ReceivePageOption(QString value, QString iconPath = {}, QString description = {}, bool isCommon = false,
                      bool appendsAddressSuffix = false)
        : value(std::move(value)), iconPath(std::move(iconPath)), description(std::move(description)),
          isCommon(isCommon), appendsAddressSuffix(appendsAddressSuffix) {}
    QString value;
    QString iconPath;
    QString description;
    bool isCommon = false;
    bool appendsAddressSuffix = false;
    bool operator==(const ReceivePageOption&) const = default;
};

// The base of every engine's address book. Maps iterate in insertion order.
class WalletAddresses {
public:
    explicit WalletAddresses(std::shared_ptr<WalletInfo> walletInfo) : m_walletInfo(std::move(walletInfo)) {}
    virtual ~WalletAddresses() = default;

    // The record into which the book is saved.
    const std::shared_ptr<WalletInfo>& walletInfo() const { return m_walletInfo; }

    // The addresses the receive page offers: address -> label.
    reactive::ObservableMap<QString, QString> addressesMap;
    // Every address of the wallet with its label.
    reactive::ObservableMap<QString, QString> allAddressesMap;
    // Labelled addresses grouped by account index.
    std::map<int, QList<std::shared_ptr<WalletInfoAddressInfo>>> addressInfos;
    reactive::ObservableSet<QString> usedAddresses;
    reactive::ObservableSet<QString> hiddenAddresses;
    reactive::ObservableSet<QString> manualAddresses;

    // Replace the used and hidden sets; engines that keep their own view of them override these.
    virtual void setUsedAddresses(const QStringList& addresses) {
        usedAddresses.replace({addresses.begin(), addresses.end()});
    }
    virtual void setHiddenAddresses(const QStringList& addresses) {
        hiddenAddresses.replace({addresses.begin(), addresses.end()});
    }

    // The current receive address.
    virtual QString address() const = 0;
    virtual void setAddress(const QString& address) = 0;
    virtual QCoro::Task<void> init() = 0;
    virtual QCoro::Task<void> updateAddressesInBox() = 0;
    // Writes the book into walletInfo in one transaction: the receive address, the address map, the
    // address infos, the used, hidden and manual lists, and the record. Never throws: on failure it
    // logs, returns false and leaves the stored rows as they were.
    bool saveAddressesInBox();
    virtual std::shared_ptr<PaymentURI> getPaymentUri(const QString& amount) = 0;

    // The wallet's first address (a Monero wallet's address 0 of account 0); it identifies a wallet
    // without a seed.
    virtual QString primaryAddress() const { return address(); }
    virtual QString latestAddress() const { return address(); }
    virtual QString addressForExchange() const { return address(); }
    virtual QString addressForBuy() const { return address(); }
    virtual QList<ReceivePageOption> receivePageOptions() const {
        return {ReceivePageOption{QStringLiteral("mainnet")}};
    }
    // The payment request for the amount; an engine may make more of it than its payment URI.
    virtual QCoro::Task<std::shared_ptr<PaymentURI>> getPaymentRequestUri(QString amount);
    // Known to the book, offered on the receive page or not.
    virtual bool containsAddress(const QString& address) const {
        return addressesMap.contains(address) || allAddressesMap.contains(address);
    }

private:
    std::shared_ptr<WalletInfo> m_walletInfo;
};

} // namespace qv
