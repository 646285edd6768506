#include "lifecycle/address_resolver_stand_in.h"

#include "core_services/print_v.h"

namespace qv {

std::optional<QString> AddressResolverUtils::extractAddressByType(const QString& raw,
                                                                  const CryptoCurrency::Ptr& type,
                                                                  bool requireSurroundingWhitespaces) {
    Q_UNUSED(raw);
    Q_UNUSED(requireSurroundingWhitespaces);
    printV(QStringLiteral("Unknown pattern for ") + (type ? type->title() : QStringLiteral("none")));
    return std::nullopt;
}

} // namespace qv
