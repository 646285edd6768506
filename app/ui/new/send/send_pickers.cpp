#include "ui/new/send/send_pickers.h"

#include "core/transaction_priority.h"
#include "core/wallet_type.h"
#include "core_services/one_shot.h"
#include "core_services/print_v.h"
#include "dashboard/balance_view_model.h"
#include "l10n/texts.h"
#include "send/fees_view_model.h"
#include "send/view_model/output.h"
#include "send/view_model/send_view_model.h"
#include "ui/classic/routing/page_route.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/new_picker.h"
#include "ui/new/pickers/currency_picker_sheet.h"
#include "ui/new/pickers/fiat_currency_picker_sheet.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace qv::newui {

namespace {

// The largest custom rate while no bound is known.
constexpr double kDefaultMaxCustomFeeRate = 100;

// A fee estimate that fails only goes to the log: the send page shows the fee it has.
void estimateFee(std::shared_ptr<Output> output) {
    if (!output)
        return;
    [](std::shared_ptr<Output> o) -> QCoro::Task<> {
        try {
            co_await o->calculateEstimatedFee();
        } catch (const std::exception& e) {
            printV(QStringLiteral("Fee estimate failed: %1").arg(QString::fromUtf8(e.what())));
        }
    }(std::move(output));
}

} // namespace

ModalSheet* presentSendCurrencyPicker(QWidget* context, std::shared_ptr<SendViewModel> sendViewModel,
                                      std::shared_ptr<BalanceViewModel> balances,
                                      std::shared_ptr<Output> shown) {
    if (!sendViewModel)
        return nullptr;
    const bool fiatEntry = shown && shown->isFiatEntry.get();
    if (!fiatEntry && !sendViewModel->hasMultipleTokens.get())
        return nullptr;
    if (fiatEntry) {
        FiatPickerArgs args;
        args.selectedFiat = sendViewModel->fiatCurrency.get();
        args.onSelected = [sendViewModel, shown](const FiatCurrency& currency) {
            sendViewModel->setFiatCurrency(&currency);
            estimateFee(shown);
        };
        return FiatCurrencyPickerSheet::show(context, std::move(args));
    }
    CurrencyPickerArgs args;
    args.selectedCurrency = sendViewModel->selectedCryptoCurrency.get();
    args.currencies = sendViewModel->currencies;
    if (const auto& wallet = sendViewModel->wallet.get())
        args.network = wallet->type();
    if (balances)
        args.balanceByAsset = currencyPickerBalances(*balances);
    args.symbolFor = [proxy = sendViewModel->amountParsingProxy.get()](const CryptoCurrency& c) {
        return proxy ? proxy->getCryptoSymbol(c) : c.title();
    };
    args.recentsSource = RecentsSource::none;
    args.showStablecoins = true;
    args.useSingleNetworkLayout = true;
    args.onSelected = [sendViewModel, shown](const CryptoCurrency::Ptr& currency) {
        reactive::runInAction([&] { sendViewModel->selectedCryptoCurrency.set(currency); });
        estimateFee(shown);
    };
    return CurrencyPickerSheet::show(context, std::move(args));
}

qint64 roundedCustomFeeRate(double value) {
    return std::llround(value);
}

QCoro::Task<> pickTransactionPriority(QWidget* context, std::shared_ptr<FeesViewModel> fees,
                                      std::shared_ptr<Output> shown) {
    if (!fees || !context)
        co_return;
    const std::shared_ptr<WalletBase> wallet = fees->wallet.get();
    if (!wallet)
        co_return;
    const WalletType type = wallet->type();
    const std::optional<int> chainId = isEvmWalletType(type) ? wallet->chainId() : std::nullopt;
    const QList<const TransactionPriority*> priorities = priorityForWalletType(type, chainId);
    const TransactionPriority* current = fees->transactionPriority();
    const int selected = current ? static_cast<int>(priorities.indexOf(current)) : -1;
    const std::optional<int> customIndex = fees->getCustomPriorityIndex(priorities);
    const bool isBitcoin = type == WalletType::bitcoin;
    // A custom rate runs from 1 to ten times the server's Fast rate; without an estimate from the server
    // there is no such bound, and the slider runs to 100 as the kit's custom-rate sliders do, so that a
    // rate of one's own is still there to pay with.
    std::optional<double> maxCustom;
    if (isBitcoin)
        maxCustom = fees->maxCustomFeeRate() ? double(*fees->maxCustomFeeRate()) : kDefaultMaxCustomFeeRate;

    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();

    NewPickerView::Options options;
    options.title = S::current().set_fees();
    options.description = S::current().set_fees_desc();
    options.customValueTitle = S::current().custom_fee();
    options.unit = QStringLiteral("sat/byte");
    // The rates are the ones the fee row and the payment use: with no estimate from the server there is
    // no number to show, and the sheet says so.
    bool withoutEstimate = false;
    for (int i = 0; i < priorities.size(); ++i) {
        const TransactionPriority* p = priorities[i];
        const bool isCustom = customIndex && *customIndex == i;
        withoutEstimate = withoutEstimate || fees->lacksFeeEstimate(*p);
        const std::optional<QString> rate = isCustom ? std::nullopt : fees->feeRateText(*p);
        options.items << PickerItemTexts{p->title(), rate, p->timeEstimate(), isCustom};
    }
    if (withoutEstimate)
        options.description = QObject::tr("No fee estimate is available from the server yet");
    options.selectedIndex = selected;
    if (isBitcoin)
        options.sliderValue = double(fees->customBitcoinFeeRate.get());
    options.maxValue = maxCustom;
    options.onSliderChanged = [fees](double value) {
        fees->setCustomBitcoinFeeRate(roundedCustomFeeRate(value));
    };

    ModalSheet* sheet = showModalSheet(context, [&](ModalSheet& s) -> QWidget* {
        QPointer<ModalSheet> guard(&s);
        return new ModalNavigator(
            [options, priorities, fees, shown](QWidget* parent) -> QWidget* {
                auto view = std::make_shared<QPointer<NewPickerView>>();
                NewPickerView::Options o = options;
                o.onItemSelected = [view, priorities, fees, shown](int index) {
                    fees->setTransactionPriority(priorities[index]);
                    if (*view)
                        (*view)->setSelectedIndex(index);
                    estimateFee(shown);
                };
                auto* picker = new NewPickerView(std::move(o), parent);
                picker->setObjectName(QStringLiteral("send_fee_priority_picker"));
                *view = picker;
                return picker;
            },
            // The picker's custom page is pushed as a page of its own; no route is named.
            [](const RouteSettings&) {
                return handleRouteWithPlatformAwareness([](QWidget* p) { return new QWidget(p); });
            },
            ModalHeightModes::natural,
            [guard] {
                if (guard)
                    guard->close();
            });
    });
    if (!sheet)
        co_return;
    sheet->setObjectName(QStringLiteral("send_fee_priority_sheet"));
    // Told by the sheet's closing, or by its going when its window goes first.
    auto closed = std::make_unique<QTimer>();
    closed->setSingleShot(true);
    QTimer* relay = closed.get();
    QObject::connect(sheet, &QDialog::finished, relay, [relay] { relay->start(0); });
    QObject::connect(sheet, &QObject::destroyed, relay, [relay] { relay->start(0); });
    // Through a signal of ours: awaiting QTimer::timeout itself binds a reference to Qt's null
    // private-signal argument, which the undefined-behaviour checks stop at.
    OneShot ended;
    QObject::connect(relay, &QTimer::timeout, &ended, &OneShot::fire);
    (void)co_await ended.wait(std::chrono::milliseconds(-1));
}

} // namespace qv::newui
