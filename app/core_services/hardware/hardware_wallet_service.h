#pragma once
// The base of every per-device signing service: the accounts a device offers for a restore.

#include <QCoroTask>

#include <string>
#include <vector>

namespace qv {

struct HardwareAccountData {
    std::string address; // the account's first receive address
    int accountIndex = 0;
    std::string derivationPath; // m/84'/coin'/index'
    std::string xpub;
    bool operator==(const HardwareAccountData&) const = default;
};

class HardwareWalletService {
public:
    virtual ~HardwareWalletService() = default;
    // Five accounts, n to n + 4, in that order.
    virtual QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index = 0) = 0;
};

} // namespace qv
