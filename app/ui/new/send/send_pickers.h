#pragma once
// The send page's choices in sheets of their own: the asset of the amount (a currency of the wallet, or
// in fiat entry the fiat currency) and the fee priority with, for Bitcoin, a custom rate. They change the
// send view model, its fees view model and the settings only through their own calls.

#include "dashboard/currency_picker_rules.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class QWidget;

namespace qv {
class BalanceViewModel;
class FeesViewModel;
class Output;
class SendViewModel;
} // namespace qv

namespace qv::newui {

class ModalSheet;

// Nothing in crypto entry with a single currency; the fiat picker in fiat entry, the wallet's currencies
// otherwise. A choice re-estimates the shown output's fee. The sheet, or null when none opened.
// `balances` is the send view model's balance view model (none: no balances shown); the send view model's
// fiat switch is that view model's.
ModalSheet* presentSendCurrencyPicker(QWidget* context, std::shared_ptr<SendViewModel> sendViewModel,
                                      std::shared_ptr<BalanceViewModel> balances,
                                      std::shared_ptr<Output> shown);

// The custom fee rate as stored: whole sat/byte, halves away from zero.
qint64 roundedCustomFeeRate(double value);

// Opens the fee priorities of the current wallet and completes when the sheet has closed. A chosen
// priority is stored, then the output's fee estimated again; the custom rate is stored as it moves.
QCoro::Task<> pickTransactionPriority(QWidget* context, std::shared_ptr<FeesViewModel> fees,
                                      std::shared_ptr<Output> shown);

} // namespace qv::newui
