#pragma once
// Short secrets at rest (a node's or a swap trade's password): the prefix, then base64 of a random nonce
// and the text sealed with XChaCha20-Poly1305 under the caller's key, bound to the caller's context so
// that one kind of sealed value cannot be passed off as another.

#include <qvcommon/bytes.h>

#include <QString>

#include <optional>
#include <string_view>

namespace qv {

QString sealText(const qvcommon::SecureBytes& key, const QString& prefix, std::string_view context,
                 const QString& text);

enum class SealedTextFailure { damaged, wrongKey };

// The text of a value `sealText` wrote with this prefix, key and context; none when it is damaged or
// does not open, with the reason in `failure`. The caller checks the prefix first.
std::optional<QString> openSealedText(const qvcommon::SecureBytes& key, const QString& prefix,
                                      std::string_view context, const QString& stored,
                                      SealedTextFailure* failure = nullptr);

} // namespace qv
