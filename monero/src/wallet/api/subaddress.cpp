#include "subaddress.h"

#include "wallet.h"

namespace Monero {

namespace lib = monero_wallet::library;
using lib::LogLevel;

Subaddress::~Subaddress() = default;
SubaddressAccount::~SubaddressAccount() = default;

SubaddressImpl::~SubaddressImpl() {
    clearRows();
}

void SubaddressImpl::clearRows() {
    for (SubaddressRow* row : m_rows)
        delete row;
    m_rows.clear();
}

void SubaddressImpl::addRow(uint32_t accountIndex, const std::string& label) {
    try {
        m_wallet->engine().addSubaddress(accountIndex, label);
        refresh(accountIndex);
    } catch (const std::exception& e) {
        lib::log(LogLevel::Error, "wallet.wallet2", std::string("addRow: ") + e.what());
    }
}

void SubaddressImpl::setLabel(uint32_t accountIndex, uint32_t addressIndex, const std::string& label) {
    try {
        m_wallet->engine().setSubaddressLabel(accountIndex, addressIndex, label);
        refresh(accountIndex);
    } catch (const std::exception& e) {
        lib::log(LogLevel::Error, "wallet.wallet2", std::string("setLabel: ") + e.what());
    }
}

void SubaddressImpl::refresh(uint32_t accountIndex) {
    lib::log(LogLevel::Debug, "wallet.wallet2", "Refreshing subaddress");
    clearRows();
    auto& engine = m_wallet->engine();
    for (uint32_t i = 0;
         accountIndex < engine.numSubaddressAccounts() && i < engine.numSubaddresses(accountIndex); ++i)
        m_rows.push_back(
            new SubaddressRow(i, engine.address(accountIndex, i), engine.subaddressLabel(accountIndex, i)));
}

SubaddressAccountImpl::~SubaddressAccountImpl() {
    clearRows();
}

void SubaddressAccountImpl::clearRows() {
    for (SubaddressAccountRow* row : m_rows)
        delete row;
    m_rows.clear();
}

void SubaddressAccountImpl::addRow(const std::string& label) {
    try {
        m_wallet->engine().addSubaddressAccount(label);
        refresh();
    } catch (const std::exception& e) {
        lib::log(LogLevel::Error, "wallet.wallet2", std::string("addRow: ") + e.what());
    }
}

void SubaddressAccountImpl::setLabel(uint32_t accountIndex, const std::string& label) {
    try {
        m_wallet->engine().setSubaddressLabel(accountIndex, 0, label);
        refresh();
    } catch (const std::exception& e) {
        lib::log(LogLevel::Error, "wallet.wallet2", std::string("setLabel: ") + e.what());
    }
}

void SubaddressAccountImpl::refresh() {
    lib::log(LogLevel::Debug, "wallet.wallet2", "Refreshing subaddress account");
    clearRows();
    auto& engine = m_wallet->engine();
    for (uint32_t i = 0; i < engine.numSubaddressAccounts(); ++i)
        m_rows.push_back(new SubaddressAccountRow(i, engine.address(i, 0), engine.subaddressLabel(i, 0),
                                                  Wallet::displayAmount(engine.balance(i)),
                                                  Wallet::displayAmount(engine.unlockedBalance(i))));
}

} // namespace Monero
