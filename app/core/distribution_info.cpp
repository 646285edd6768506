#include "core/distribution_info.h"

namespace qv {

QCoro::Task<bool> DistributionInfo::isInstalledFromPlayStore() const {
    co_return false;
}

QCoro::Task<QString> DistributionInfo::getDistributionPath() const {
    const bool fromStore = co_await isInstalledFromPlayStore();
    co_return enumName(fromStore ? DistributionType::googleplay : DistributionType::github);
}

} // namespace qv
