#pragma once
// The 1:1 conversion between BNB and WBNB through the WBNB contract's own deposit and withdraw.

#include "corvane/corvane_call.h"

namespace qv {

class CorvaneClient;

// Wrap: deposit() with the amount as the call's value; unwrap: withdraw(amount) without value. The
// amount parser's failures pass up.
CorvaneCall dexWrapCall(const CorvaneClient& client, const QString& amount, bool unwrap);

} // namespace qv
