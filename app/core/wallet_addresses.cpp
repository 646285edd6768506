#include "wallet_addresses.h"

#include "crypto_currency.h"
#include "wallet_info.h"

namespace qv {

QCoro::Task<std::shared_ptr<PaymentURI>> WalletAddresses::getPaymentRequestUri(QString amount) {
    co_return getPaymentUri(amount);
}

namespace {

QStringList listOf(const reactive::ObservableSet<QString>& set) {
    const auto values = set.values();
    return QStringList(values.begin(), values.end());
}

} // namespace

bool WalletAddresses::saveAddressesInBox() {
    try {
        if (!m_walletInfo)
            throw std::logic_error("The address book has no wallet record");
        WalletInfo::AddressMap map;
        for (const auto& [key, value] : addressesMap.entries())
            map.emplace_back(key, value);
        m_walletInfo->saveAddressBook(address(), map, addressInfos, listOf(usedAddresses),
                                      listOf(hiddenAddresses), listOf(manualAddresses));
        return true;
    } catch (const std::exception& e) {
        coreLog(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace qv
