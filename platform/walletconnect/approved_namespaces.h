#pragma once
// The namespaces a wallet approves for a proposal, built from the chains, methods, events and accounts it
// supports: what the proposal requires must all be supported, what it asks optionally is added where
// supported, everything else is left out. Pure; the answer is the "namespaces" of the approval.

#include "walletconnect/errors.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace qvwc {

// What the wallet offers in one namespace ("eip155", "solana"): CAIP-2 chains, CAIP-10 accounts on them.
struct SupportedNamespace {
    QStringList chains;
    QStringList methods;
    QStringList events;
    QStringList accounts;
};
using SupportedNamespaces = QMap<QString, SupportedNamespace>;

// The error codes a wallet answers a proposal with when it cannot cover it.
inline constexpr int kUnsupportedChains = 5100;
inline constexpr int kUnsupportedMethods = 5101;
inline constexpr int kUnsupportedEvents = 5102;
inline constexpr int kUnsupportedAccounts = 5103;
inline constexpr int kUnsupportedNamespaceKey = 5104;

// An InvalidNamespaces error that carries the code to reject the proposal with.
class NamespacesRefused : public WalletConnectError {
public:
    NamespacesRefused(int code, const QString& message)
        : WalletConnectError(ErrorKind::InvalidNamespaces, message), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// The approvable namespaces, keyed by namespace, each with "chains", "methods", "events" and "accounts".
// Required keys may be a namespace ("eip155" with its "chains") or a chain ("eip155:1"). Refused with
// kUnsupportedAccounts when a supported chain has no account, kUnsupportedNamespaceKey when a required
// namespace is not supported, and kUnsupportedChains/Methods/Events for a required chain, method or
// event the wallet does not support. With neither required nor optional namespaces, everything supported.
QJsonObject buildApprovedNamespaces(const QJsonObject& requiredNamespaces, const QJsonObject& optionalNamespaces,
                                    const SupportedNamespaces& supported);

// Session namespaces as the wallet may settle or update a session with: each keyed by a namespace or a
// CAIP-2 chain, with CAIP-10 accounts of that namespace (at least one), its "chains" (when given) exactly
// the chains of those accounts, and lists of methods and events; and what `requiredNamespaces` asks (a
// proposal's, in either key form) still covered. An InvalidNamespaces error names the first fault.
void checkSessionNamespaces(const QJsonObject& namespaces, const QJsonObject& requiredNamespaces);

} // namespace qvwc
