#pragma once
// Adds an account to a Bitcoin wallet and makes it current; it never renames.

#include "core/wallet_base.h"
#include "send/wallet_account_edit_or_create_view_model.h"

#include <memory>

namespace qv {

class BitcoinAccountEditOrCreateViewModel : public WalletAccountEditOrCreateViewModel {
public:
    explicit BitcoinAccountEditOrCreateViewModel(std::shared_ptr<WalletBase> wallet);

    // The next index after the largest one; an empty label names it "Account <index>". A second save
    // adds a second account.
    QCoro::Task<void> save() override;
    QString toString() const;

private:
    std::shared_ptr<WalletBase> m_wallet;
};

} // namespace qv
