#pragma once
// The subaddresses of one account, and every account with its balances, as rows over the library's tables.

#include "wallet2_api.h"

#include <vector>

namespace Monero {

class WalletImpl;

class SubaddressImpl : public Subaddress {
public:
    explicit SubaddressImpl(WalletImpl* wallet) : m_wallet(wallet) {}
    ~SubaddressImpl() override;

    std::vector<SubaddressRow*> getAll() const override { return m_rows; }
    void addRow(uint32_t accountIndex, const std::string& label) override;
    void setLabel(uint32_t accountIndex, uint32_t addressIndex, const std::string& label) override;
    void refresh(uint32_t accountIndex) override;

private:
    void clearRows();

    WalletImpl* m_wallet;
    std::vector<SubaddressRow*> m_rows;
};

class SubaddressAccountImpl : public SubaddressAccount {
public:
    explicit SubaddressAccountImpl(WalletImpl* wallet) : m_wallet(wallet) {}
    ~SubaddressAccountImpl() override;

    std::vector<SubaddressAccountRow*> getAll() const override { return m_rows; }
    void addRow(const std::string& label) override;
    void setLabel(uint32_t accountIndex, const std::string& label) override;
    void refresh() override;

private:
    void clearRows();

    WalletImpl* m_wallet;
    std::vector<SubaddressAccountRow*> m_rows;
};

} // namespace Monero
