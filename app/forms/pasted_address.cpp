#include "forms/pasted_address.h"

#include "core_services/payment_uri.h"

#include <QUrl>

namespace qv {

QString addressFromPastedText(const QString& text) {
    if (!text.contains(QLatin1Char('=')))
        return text;
    const QUrl uri(text, QUrl::TolerantMode);
    if (!uri.isValid())
        return text;
    if (uri.scheme().compare(QLatin1String("ethereum"), Qt::CaseInsensitive) == 0) {
        // The path of an EIP-681 request also holds the chain and, for tokens, the contract.
        const QString recipient = ERC681URI::fromUri(uri).address();
        return recipient.isEmpty() ? text : recipient;
    }
    const QString path = uri.path();
    return path.isEmpty() ? text : path;
}

} // namespace qv
