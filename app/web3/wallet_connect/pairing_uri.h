#pragma once
// The WalletConnect pairing link in what the user brings: a pasted text, or the URI the connections page
// is opened with (a deep link or a scanned code). A link to a dapp's web page may carry the pairing link
// after "uri=", percent-encoded.

#include <QString>
#include <QUrl>

#include <optional>

namespace qv {

// A pasted text: trimmed; when it holds "uri=", what follows the last "uri=", percent-decoded; one
// leading "@" dropped. None when that is no URI or has no scheme.
std::optional<QUrl> pairingUriFromPastedText(const QString& text);

// A URI the page is opened with: a "wc" URI as it is; otherwise what follows the first "uri=" of its
// query, up to any next "uri=", percent-decoded, trimmed, one leading "@" dropped. None when there is no
// URI, no "uri=", or what it gives is no URI with a scheme.
std::optional<QUrl> pairingUriFromRouteArgument(const std::optional<QUrl>& uri);

} // namespace qv
