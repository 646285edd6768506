#pragma once
// A trade's access secret at rest: the "password" column holds it sealed with XChaCha20-Poly1305 under
// the encrypted boxes' key, which start-up installs here before the first trade is read or saved.
// Rows of earlier versions hold it in the clear; such a value reads as it is and is sealed when the
// trade is saved next.

#include <qvcommon/bytes.h>

#include <QString>

#include <optional>

namespace qv {

// The key in memory only; none removes it.
void setTradePasswordKey(std::optional<qvcommon::SecureBytes> key);

bool isSealedTradePassword(const QString& stored);
// The stored form. Throws QovaException when no key is installed: the secret is then not written.
QString sealTradePassword(const QString& password);
// A sealed value opened, any other value unchanged. A sealed value that does not open (no key,
// another key, damaged text) gives none; the failure is logged without the value.
std::optional<QString> openTradePassword(const QString& stored);

} // namespace qv
