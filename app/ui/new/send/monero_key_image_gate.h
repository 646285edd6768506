#pragma once
// Before a Monero payment: a wallet that does not know the key images of some of its outputs (a
// view-only or hardware wallet) shows its outputs to the signer on "/device/sync_key_images" first, so
// the signer can hand the key images back; the payment goes on only once the wallet can spend it.

#include "core/money.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace qv {
class Monero;
class WalletBase;
} // namespace qv

namespace qv::newui {

// True when the wallet may spend `total`. The sync route is pushed on the page's navigator only while
// the page is shown, gets the exported outputs as a map of label to code text, and is awaited until
// popped; the check follows a second later, on the thread's default scheduler. A failed export throws.
QCoro::Task<bool> moneroOutputsReadyToSpend(QPointer<QWidget> page, Monero& proxy,
                                            std::shared_ptr<WalletBase> wallet, Money total);

} // namespace qv::newui
