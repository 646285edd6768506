#pragma once
// The wallet's address book as rows over the library's list of saved destinations.

#include "wallet2_api.h"

#include <memory>
#include <string>
#include <vector>

namespace Monero {

class WalletImpl;

class AddressBookImpl : public AddressBook {
public:
    explicit AddressBookImpl(WalletImpl* wallet) : m_wallet(wallet) {}
    ~AddressBookImpl() override;

    std::vector<AddressBookRow*> getAll() const override;
    bool addRow(const std::string& dstAddr, const std::string& paymentId,
                const std::string& description) override;
    bool deleteRow(std::size_t rowId) override;
    bool setDescription(std::size_t index, const std::string& description) override;
    void refresh() override;
    std::string errorString() const override { return m_errorString; }
    int errorCode() const override { return m_errorCode; }
    int lookupPaymentID(const std::string& paymentId) const override;

private:
    void clearRows();
    void clearStatus();

    WalletImpl* m_wallet;
    std::vector<AddressBookRow*> m_rows;
    std::string m_errorString;
    int m_errorCode = Status_Ok;
};

} // namespace Monero
