#pragma once
// Exact text clean-ups: mnemonics and passphrases before seed derivation, look-alike letters in token
// names, and texts and links taken from NFT metadata.

#include <QString>

#include <optional>

namespace qv {

// The host of the public IPFS HTTP gateway that IPFS links are rewritten to.
inline constexpr const char* ipfsGatewayHost = "ipfs.io";

// NFKD, lower case, the listed combining marks removed, trimmed, the text "/s+/" read as a space, and
// whitespace between two CJK characters removed. Seeds derive from this output, so it never changes:
// accents that NFKD splits off Latin letters stay, and runs of spaces inside the text are kept.
QString normalizeText(const QString& text);

// Cyrillic and Greek letters shaped like Latin ones become those Latin letters.
QString normalizeHomoglyphs(const QString& text);

// Control, invisible and direction-changing characters become spaces; the result is trimmed and cut
// to 512 code points plus "…".
std::optional<QString> sanitizeNFTText(const std::optional<QString>& text);

// "ipfs://" links become gateway links, "https://" links stay, anything else gives none.
std::optional<QString> tryNormalizeIpfsUrl(const std::optional<QString>& url);

} // namespace qv
