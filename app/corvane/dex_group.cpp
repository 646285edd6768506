#include "corvane/dex_group.h"

namespace qv {

std::optional<bool> DexGroupStorage::expanded(const QString& key) const {
    const auto found = m_expanded.find(key);
    if (found == m_expanded.end())
        return std::nullopt;
    return found->second;
}

} // namespace qv
