#include "address_book.h"

#include "utils.h"
#include "wallet.h"

namespace Monero {

namespace lib = monero_wallet::library;
using lib::LogLevel;

AddressBook::~AddressBook() = default;

AddressBookImpl::~AddressBookImpl() {
    clearRows();
}

void AddressBookImpl::clearRows() {
    for (AddressBookRow* row : m_rows)
        delete row;
    m_rows.clear();
}

void AddressBookImpl::clearStatus() {
    m_errorString.clear();
    m_errorCode = Status_Ok;
}

std::vector<AddressBookRow*> AddressBookImpl::getAll() const {
    return m_rows;
}

bool AddressBookImpl::addRow(const std::string& dstAddr, const std::string& paymentId,
                             const std::string& description) {
    clearStatus();
    const auto parsed =
        lib::parseAddress(dstAddr, static_cast<monero_wallet::NetworkType>(m_wallet->nettype()));
    if (!parsed) {
        m_errorString = "Invalid destination address";
        m_errorCode = Invalid_Address;
        return false;
    }
    if (!paymentId.empty()) {
        m_errorString = "Payment ID supplied: this is obsolete";
        m_errorCode = InvalidPaymentId;
        return false;
    }
    monero_wallet::AddressBookEntry entry;
    entry.spendPublicKey = parsed->spendPublicKey;
    entry.viewPublicKey = parsed->viewPublicKey;
    entry.paymentId = parsed->paymentId;
    entry.description = description;
    entry.isSubaddress = parsed->isSubaddress;
    if (!m_wallet->engine().addAddressBookRow(entry)) {
        m_errorCode = General_Error;
        return false;
    }
    refresh();
    return true;
}

bool AddressBookImpl::deleteRow(std::size_t rowId) {
    lib::log(LogLevel::Debug, "wallet.wallet2", "Deleting address book row " + std::to_string(rowId));
    const bool deleted = m_wallet->engine().deleteAddressBookRow(rowId);
    if (deleted)
        refresh();
    return deleted;
}

bool AddressBookImpl::setDescription(std::size_t index, const std::string& description) {
    clearStatus();
    auto entries = m_wallet->engine().addressBook();
    if (index >= entries.size())
        return false;
    auto& entry = entries[index];
    entry.description = description;
    if (!m_wallet->engine().setAddressBookRow(index, entry)) {
        m_errorCode = General_Error;
        return false;
    }
    refresh();
    return true;
}

void AddressBookImpl::refresh() {
    lib::log(LogLevel::Debug, "wallet.wallet2", "Refreshing addressbook");
    clearRows();
    const auto nettype = static_cast<monero_wallet::NetworkType>(m_wallet->nettype());
    const auto entries = m_wallet->engine().addressBook();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        const std::string address = lib::addressText(nettype, entry.spendPublicKey, entry.viewPublicKey,
                                                     entry.isSubaddress, entry.paymentId);
        m_rows.push_back(new AddressBookRow(i, address, "", entry.description));
    }
}

int AddressBookImpl::lookupPaymentID(const std::string& paymentId) const {
    constexpr std::size_t kLong = 64;
    // No long form exists for a longer text, and no row can carry it.
    if (paymentId.size() > kLong)
        return -1;
    const std::string longForm = paymentId + std::string(kLong - paymentId.size(), '0');
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const std::string row = m_rows[i]->getPaymentId();
        if (paymentId == row || longForm == row)
            return static_cast<int>(i);
        if (row.size() <= kLong && paymentId == row + std::string(kLong - row.size(), '0'))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace Monero
