#pragma once
// Stand-in for the wallet lifecycle's loading service, which is not part of the application yet: only the
// one call that wallet unlock makes, with no implementation behind it.

#include "core/wallet_base.h"
#include "core/wallet_type.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace qv {

class WalletLoadingService {
public:
    virtual ~WalletLoadingService() = default;
    // Opens the named wallet of that type with its password. A wrong password or a missing wallet
    // fails with an exception whose message says so.
    virtual QCoro::Task<std::shared_ptr<WalletBase>> load(WalletType type, QString name,
                                                          QString password) = 0;
};

} // namespace qv
