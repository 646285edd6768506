#include "web3/wallet_connect/methods_utils.h"

#include <QJsonArray>

namespace qv {

bool MethodsUtils::isSessionOwnedByWallet(const std::optional<QJsonObject>& session, const QString& address) {
    if (!session || address.isEmpty())
        return false;
    const QJsonObject namespaces = session->value(QLatin1String("namespaces")).toObject();
    for (auto space = namespaces.begin(); space != namespaces.end(); ++space) {
        const QJsonArray accounts = space.value().toObject().value(QLatin1String("accounts")).toArray();
        for (const QJsonValue& account : accounts) {
            if (!account.isString())
                continue;
            const QString text = account.toString();
            // CAIP-10: namespace, chain reference and address; the address is the last field.
            if (isSameAccount(text.mid(text.lastIndexOf(QLatin1Char(':')) + 1), address))
                return true;
        }
    }
    return false;
}

bool MethodsUtils::isSameAccount(const QString& first, const QString& second) {
    const QLatin1String hexPrefix("0x");
    if (first.startsWith(hexPrefix) && second.startsWith(hexPrefix))
        return first.compare(second, Qt::CaseInsensitive) == 0;
    return first == second;
}

} // namespace qv
