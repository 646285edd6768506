#pragma once
// A BOLT11 invoice without amount for a Lightning address (name "@" domain), asked of the domain's
// LNURL-pay service, for swap providers that pay out to an invoice rather than to an address.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qv {

// "https://" + the part after the last "@" + "/.well-known/lnurlp/" + the part before the first "@"
// (percent-encoded, so that a name cannot reach another path of the domain).
QString getURlOfLightningAddress(const QString& lightningAddress);
// None on any failure (network, status, JSON, a missing or mistyped key, an answer that is no invoice).
// A service or callback neither https nor an onion host through Tor is never asked: that fails with
// InsecurePayServiceException and its reason.
QCoro::Task<std::optional<QString>> getBolt11FromLightingAddress(QString lightningAddress);

} // namespace qv
