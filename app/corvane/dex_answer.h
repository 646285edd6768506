#pragma once
// The DEX backend's answer as a map: a JSON list arrives under "items", a map as it is. The body is
// hostile: anything else, or nesting past a bound, is refused as "DEX response unavailable"; a status
// outside 200-299 fails with the answer's "reason", else its "detail", else "DEX request failed".

#include <QByteArray>
#include <QJsonObject>

namespace qv {

// DexApiException with the status for a refusal or an unreadable body.
QJsonObject dexAnswer(int statusCode, const QByteArray& body);

} // namespace qv
