#pragma once
// The link that takes the user back to a dapp after an answer, read from the dapp's metadata
// ("redirect": {"native", "universal"}), which the dapp wrote itself: only a link that is safe to hand to
// the system's opener is offered.

#include <QJsonObject>
#include <QUrl>

#include <optional>

namespace qvwc {

// The native link when it is usable, else the universal one when it is an https link with a host; none
// when neither is. A usable link is printable ASCII without spaces, at most 2048 characters, parses
// strictly, has a scheme, and the scheme is none of javascript, vbscript, data, file, blob, filesystem or
// about (scripts and local content must never open from a dapp's word).
std::optional<QUrl> dappRedirectLink(const QJsonObject& peerMetadata);

} // namespace qvwc
