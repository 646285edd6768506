#include "web3/wallet_connect/wc_permissions_mapper.h"

#include "l10n/texts.h"

#include <algorithm>

namespace qv {

const QStringList& WCPermissionsMapper::transactionMethods() {
    static const QStringList methods = {"eth_sendTransaction", "eth_signTransaction",
                                        "solana_signTransaction", "solana_signAllTransactions",
                                        "solana_signAndSendTransaction"};
    return methods;
}

const QStringList& WCPermissionsMapper::signingMethods() {
    static const QStringList methods = {"personal_sign",        "eth_sign",
                                        "eth_signTypedData",    "eth_signTypedData_v1",
                                        "eth_signTypedData_v3", "eth_signTypedData_v4",
                                        "solana_signMessage"};
    return methods;
}

const QStringList& WCPermissionsMapper::chainSwitchMethods() {
    static const QStringList methods = {"wallet_switchEthereumChain", "wallet_addEthereumChain"};
    return methods;
}

QList<WCPermission> WCPermissionsMapper::fromGeneratedNamespaces(const WCNamespaces& namespaces) {
    QStringList methods;
    for (const WCNamespace& space : namespaces) {
        for (const QString& method : space.methods) {
            if (!methods.contains(method))
                methods << method;
        }
    }
    const auto any = [&methods](const QStringList& set) {
        return std::any_of(methods.cbegin(), methods.cend(),
                           [&set](const QString& method) { return set.contains(method); });
    };
    QList<WCPermission> rows = {
        {QStringLiteral("assets/new-ui/global_view.svg"), S::current().wc_permission_view_balance()}};
    if (any(transactionMethods()))
        rows << WCPermission{QStringLiteral("assets/new-ui/green_check.svg"),
                             S::current().wc_permission_request_approval()};
    if (any(signingMethods()))
        rows << WCPermission{QStringLiteral("assets/new-ui/pencil.svg"),
                             S::current().wc_permission_sign_messages()};
    if (any(chainSwitchMethods()))
        rows << WCPermission{QStringLiteral("assets/new-ui/exchange_providers.svg"),
                             S::current().wc_permission_switch_chains()};
    QStringList others;
    for (const QString& method : methods) {
        if (!transactionMethods().contains(method) && !signingMethods().contains(method) &&
            !chainSwitchMethods().contains(method))
            others << method;
    }
    // Plain code-unit order, whatever the locale.
    std::sort(others.begin(), others.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    for (const QString& method : others)
        rows << WCPermission{QStringLiteral("assets/new-ui/help.svg"),
                             S::current().wc_permission_other(method)};
    return rows;
}

} // namespace qv
