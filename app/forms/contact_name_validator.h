#pragma once
// A contact's name as typed: 1 to 32 characters, none of backquote, comma, apostrophe, double quote.

#include "forms/validators.h"

namespace qv {

class ContactNameValidator : public TextValidator {
public:
    ContactNameValidator();
};

} // namespace qv
