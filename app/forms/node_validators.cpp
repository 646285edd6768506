#include "forms/node_validators.h"

namespace qv {

NodeAddressValidator::NodeAddressValidator() : NodeAddressValidator(false) {}

NodeAddressValidator::NodeAddressValidator(bool emptyIsValid)
    : TextValidator(QStringLiteral("Please enter a iPv4 address"),
                    TextValidatorOptions{.isAutovalidate = emptyIsValid,
                                         .pattern = QStringLiteral(
                                             "^(((25[0-5]|2[0-4][0-9]|[01]?[0-9]?[0-9])\\.){3}"
                                             "(25[0-5]|2[0-4][0-9]|[01]?[0-9]?[0-9])|[0-9a-zA-Z.\\-]+)$")}) {}

NodePathValidator::NodePathValidator()
    : TextValidator(
          QStringLiteral("Please enter a iPv4 address"),
          TextValidatorOptions{.isAutovalidate = true, .pattern = QStringLiteral("^([/0-9a-zA-Z.-]+)?$")}) {}

NodePortValidator::NodePortValidator()
    : TextValidator(QStringLiteral("Node port can only contain numbers between 0 and 65535"),
                    TextValidatorOptions{
                        .maxLength = 5, .isAutovalidate = true, .pattern = QStringLiteral("^[0-9]+$")}) {}

bool NodePortValidator::isValid(const QString& value) const {
    // Five digits alone would let 65536 to 99999 through, which no socket can use.
    return TextValidator::isValid(value) && (value.isEmpty() || value.toInt() <= 65535);
}

SocksProxyNodeAddressValidator::SocksProxyNodeAddressValidator()
    : TextValidator(
          QStringLiteral("Please enter <IPv4 address>:<port>, for example 127.0.0.1:9050"),
          TextValidatorOptions{.pattern = QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}:[0-9]+$")}) {}

} // namespace qv
