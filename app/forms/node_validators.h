#pragma once
// The checks of the node form's rows: address, path, port and SOCKS proxy address.

#include "forms/validators.h"

namespace qv {

// An IPv4 address or a host name of letters, digits, "." and "-"; never empty.
class NodeAddressValidator : public TextValidator {
public:
    NodeAddressValidator();

protected:
    explicit NodeAddressValidator(bool emptyIsValid);
};

// The same rule where an address may be left out.
class NodeAddressValidatorDecredBlankException : public NodeAddressValidator {
public:
    NodeAddressValidatorDecredBlankException() : NodeAddressValidator(true) {}
};

class NodePathValidator : public TextValidator {
public:
    NodePathValidator();
};

// Decimal digits naming a TCP port; may be empty.
class NodePortValidator : public TextValidator {
public:
    NodePortValidator();
    bool isValid(const QString& value) const override;
};

// "<IPv4 address>:<port>".
class SocksProxyNodeAddressValidator : public TextValidator {
public:
    SocksProxyNodeAddressValidator();
};

} // namespace qv
