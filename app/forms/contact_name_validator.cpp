#include "forms/contact_name_validator.h"

namespace qv {

ContactNameValidator::ContactNameValidator()
    : TextValidator(
          QStringLiteral("Contact name can't contain ` , ' \" symbols\n"
                         "and must be between 1 and 32 characters long"),
          TextValidatorOptions{.minLength = 1, .maxLength = 32, .pattern = QStringLiteral("^[^`,'\"]+$")}) {}

} // namespace qv
