#pragma once
// The sign-and-verify page's logic: signs a message with the current wallet (with one of its addresses
// where the coin needs one) or checks a signature against an address, and shows the outcome as a state.

#include "core/wallet_base.h"
#include "forms/execution_state.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class SignViewModel {
public:
    // The wallet must be there; it is kept for the view model's whole life.
    explicit SignViewModel(std::shared_ptr<WalletBase> wallet);

    // Carries the signature after a successful sign.
    reactive::Observable<ExecutionState> state;
    // The sign form (true) or the verify form (false).
    reactive::Observable<bool> isSigning{true};

    // Monero, Bitcoin, Bitcoin Cash, Litecoin, Dogecoin and Haven sign with a chosen address.
    bool signIncludesAddress() const;

    // The wallet's failures end in FailureState with their text; nothing is thrown.
    QCoro::Task<void> sign(QString message, std::optional<QString> address);
    QCoro::Task<void> verify(QString message, QString signature, QString address);

    QString toString() const;

private:
    std::shared_ptr<WalletBase> m_wallet;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    ~SignViewModel() { *m_alive = false; }
};

} // namespace qv
