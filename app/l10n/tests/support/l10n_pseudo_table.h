#pragma once
// The pseudo-locale of the tests: every text of `S` wrapped in "⟦" and "⟧", so that a text on screen
// that does not come from the table stands out. Never part of the application.

#include "l10n/texts.h"

namespace qv::l10n {

const S& pseudoTable();

} // namespace qv::l10n
