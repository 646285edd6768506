#pragma once
// What an address field takes from pasted text: a plain text as it is, and from a payment request
// only the recipient, never its amount, label or other parameters.

#include <QString>

namespace qv {

// A text without "=" is kept whole. Otherwise it is read as a URI and its path is the address
// ("bitcoin:<address>?amount=1" gives <address>); an EIP-681 request ("ethereum:") gives its
// recipient, for a token transfer the "address" parameter rather than the token contract. A text
// that is no URI, or whose reading leaves no address, is kept whole so that nothing pasted is lost
// silently and the field's validator can say what is wrong with it.
QString addressFromPastedText(const QString& text);

} // namespace qv
