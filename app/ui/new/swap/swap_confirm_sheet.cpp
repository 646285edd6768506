#include "ui/new/swap/swap_confirm_sheet.h"

#include "app_core/amount_parsing_proxy.h"
#include "core/amount_text.h"
#include "core/pending_transaction.h"
#include "core/wallet_base.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "l10n/texts.h"
#include "send/view_model/send_view_model.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/copy_wrapper.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/send/send_confirm_bottom.h"
#include "ui/new/send/transaction_committed_screen.h"
#include "ui/new/swap/swap_address_modals.h"
#include "ui/new/swap/swap_components.h"
#include "ui/new/swap/swap_rules.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace qv::newui {

using kit::ColorRole;

namespace {

constexpr int kTradeIdInRow = 18;

QString fullNameOf(const CryptoCurrency::Ptr& currency) {
    return currency ? currency->fullName().value_or(QString()) : QString();
}

QString iconOf(const CryptoCurrency::Ptr& currency) {
    return currency ? currency->iconPath().value_or(QString()) : QString();
}

} // namespace

std::vector<SwapDetailRow> swapDetailRows(const ExchangeViewModelInterface& viewModel,
                                          const ExchangeTradeViewModelInterface& tradeViewModel,
                                          const QString& receiveAmount, SwapConfirmStep step) {
    const Trade trade = tradeViewModel.trade.get();
    const auto from = trade.from ? trade.from : viewModel.depositCurrency.get();
    const auto to = trade.to ? trade.to : viewModel.receiveCurrency.get();
    std::vector<SwapDetailRow> rows;
    const QString send = S::current().send();
    const QString receive = S::current().receive();
    const QString swapId = S::current().swap_id() + QStringLiteral(" (") + S::current().tap_to_copy() + u')';

    if (step != SwapConfirmStep::single) {
        const QString symbol = from ? from->title() : QString();
        const QString approval = QStringLiteral("Approval");
        if (step == SwapConfirmStep::approval)
            rows.push_back({approval, QStringLiteral("approval"), QStringLiteral("Approve ") + symbol,
                            QStringLiteral("Step 1 of 2"),
                            QStringLiteral("Lets the swap contract spend the ") + symbol +
                                QStringLiteral(" of this swap. Nothing is swapped yet: the swap follows "
                                               "for a second confirmation.")});
        else {
            const SendViewModel* sending = tradeViewModel.sendViewModel();
            const bool ready =
                sending && sending->state.get().kind == ExecutionState::Kind::executedSuccessfully;
            rows.push_back({approval, QStringLiteral("approval"), symbol + QStringLiteral(" approval sent"),
                            QStringLiteral("Step 2 of 2"),
                            ready ? QStringLiteral("The approval is on chain. Confirm the swap itself now.")
                                  : QStringLiteral("The swap is prepared for confirmation once the "
                                                   "approval is on chain.")});
        }
    }
    QString sendValue;
    if (from) {
        const auto amount = Money::tryParse(smartAmountSanitizer(trade.amount), from);
        sendValue =
            viewModel.amountParsingProxy()->asDisplayStringWithSymbol(amount.value_or(Money::zero(from)));
    }
    rows.push_back({send, QStringLiteral("send value"), fullNameOf(from), sendValue, {}});
    if (SendViewModel* sending = tradeViewModel.sendViewModel()) {
        if (const auto pending = sending->pendingTransaction.get()) {
            const QString fiat = tradeViewModel.pendingTransactionFeeFiatAmountFormatted();
            // Without fiat display the fee stands alone rather than beside empty brackets.
            rows.push_back(
                {send,
                 QStringLiteral("fee"),
                 step == SwapConfirmStep::approval ? QStringLiteral("Approval fee") : S::current().fee(),
                 fiat.isEmpty() ? pending->feeFormatted()
                                : pending->feeFormatted() + QStringLiteral(" (") + fiat + QLatin1Char(')'),
                 {}});
        }
    }
    rows.push_back({send,
                    QStringLiteral("sender"),
                    S::current().from(),
                    viewModel.isSendFromExternal.get()
                        ? S::current().external_wallet()
                        : (viewModel.wallet() ? viewModel.wallet()->walletInfo()->name : QString()),
                    {}});
    rows.push_back({receive,
                    QStringLiteral("receive value"),
                    fullNameOf(to),
                    cutToEightDecimals(receiveAmount) + QLatin1Char(' ') + (to ? to->title() : QString()),
                    {}});
    const QString displayName = viewModel.receiveAddressDisplayName.get();
    rows.push_back(
        {receive,
         QStringLiteral("receiver"),
         S::current().to(),
         !displayName.isEmpty() ? displayName : kit::middleTruncate(trade.payoutAddress.value_or(QString())),
         {}});
    const QString extraId = trade.toAddressExtraId.value_or(QString());
    if (!extraId.isEmpty()) {
        const bool tag = to && memoLabelTypeFor(*to) == MemoLabelType::destinationTag;
        rows.push_back({receive,
                        QStringLiteral("receive memo"),
                        tag ? S::current().destination_tag() : S::current().memo(),
                        kit::middleTruncate(extraId),
                        {}});
    }
    const ExchangeProviderDescription* provider = nullptr;
    try {
        provider = &trade.provider();
    } catch (const std::exception&) {
        provider = nullptr;
    }
    const bool inRow = trade.id.size() <= kTradeIdInRow;
    rows.push_back({swapId, QStringLiteral("provider"), provider ? provider->title() : QString(),
                    inRow ? trade.id : QString(), inRow ? QString() : trade.id});
    if (provider == &ExchangeProviderDescription::trocador()) {
        rows.push_back({swapId,
                        QStringLiteral("trocador provider name"),
                        QStringLiteral("Trocador ") + S::current().provider(),
                        trade.providerName.value_or(QString()),
                        {}});
    }
    return rows;
}

SwapTransactionDetails::SwapTransactionDetails(const SwapConfirmArgs& args, std::function<void()> close,
                                               QWidget* parent)
    : QWidget(parent), m_viewModel(args.viewModel), m_trade(args.tradeViewModel),
      m_scheduler(args.scheduler) {
    setObjectName(QStringLiteral("swap_transaction_details"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(10);
    const Trade trade = reactive::untracked([&] { return m_trade->trade.get(); });
    const auto from = trade.from ? trade.from : m_viewModel->depositCurrency.get();
    const auto to = trade.to ? trade.to : m_viewModel->receiveCurrency.get();
    ModalTopBarOptions bar;
    bar.leadingWidget = new SwapModalHeader(iconOf(from), iconOf(to));
    bar.trailingIcon = KitIcon::close();
    bar.trailingSemanticLabel = S::current().close();
    bar.onTrailingPressed = close;
    auto* topBar = new ModalTopBar(QString(), bar, this);
    column->addWidget(topBar);
    m_retranslate = [topBar] {
        if (QWidget* closer = topBar->trailingSlot())
            closer->setAccessibleName(S::current().close());
    };

    m_list = new QVBoxLayout;
    m_list->setContentsMargins(18, 0, 18, 0);
    m_list->setSpacing(0);
    column->addLayout(m_list);
    const QString receiveAmount = args.receiveAmount;
    SendViewModel* sending = m_trade->sendViewModel();
    std::function<bool()> approving = args.approvalPending;
    if (!approving)
        approving = [sending] { return sending && sending->isApprovalPending.get(); };
    // Once an approval was shown, whatever follows is the swap it was for.
    auto rows = [this, receiveAmount, approving] {
        if (approving())
            m_step = SwapConfirmStep::approval;
        else if (m_step == SwapConfirmStep::approval)
            m_step = SwapConfirmStep::afterApproval;
        return swapDetailRows(*m_viewModel, *m_trade, receiveAmount, m_step);
    };
    showRows(reactive::untracked(rows));
    // The fee row comes once the deposit transaction exists; the rest follows the trade.
    m_disposers.push_back(
        reactive::reaction(rows, [this](const std::vector<SwapDetailRow>& now) { showRows(now); }));
    // The rows take their texts when made: made again, they read the new language.
    m_retranslate = [previous = m_retranslate, this, rows] {
        previous();
        showRows(reactive::untracked(rows));
    };

    auto* action = new QHBoxLayout;
    action->setContentsMargins(18, 6, 18, 0);
    column->addLayout(action);
    if (m_viewModel->isSendFromExternal.get()) {
        auto* next = new QPushButton(S::current().continue_text(), this);
        next->setObjectName(QStringLiteral("swap_confirm_continue"));
        next->setMinimumHeight(52);
        next->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
                           "font-weight: 600; }")
                .arg(themeColor(ColorRole::primary).name(), themeColor(ColorRole::onPrimary).name()));
        action->addWidget(next);
        m_retranslate = [previous = m_retranslate, next] {
            previous();
            next->setText(S::current().continue_text());
        };
        connect(next, &QPushButton::clicked, this, [this, close, from, to] {
            const Trade t = m_trade->trade.get();
            openSwapSendExternalModal(
                this, SwapSendExternalArgs{t.amount, m_trade, from, to, t.inputAddress.value_or(QString())},
                close);
        });
        return;
    }
    if (SendViewModel* send = m_trade->sendViewModel()) {
        std::function<QCoro::Task<>()> commit = args.commit;
        if (!commit)
            commit = [send]() -> QCoro::Task<> { co_await send->commitTransaction(); };
        m_bottom = new SendConfirmBottomWidget(
            send->state,
            [commit] {
                [](std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
                    try {
                        QCoro::Task<> committing = run();
                        co_await std::move(committing);
                    } catch (const std::exception&) {
                        // Nothing was built to commit: the build was dropped before the swipe ended.
                    }
                }(commit);
            },
            close, this);
        action->addWidget(m_bottom);
        const auto swipeTexts = [this](bool approval) {
            if (approval)
                m_bottom->setSwipeTexts(S::current().wc_swipe_to_approve(), S::current().wc_action_approve());
            else
                m_bottom->setSwipeTexts(S::current().swipe_to_send(), S::current().send());
        };
        swipeTexts(reactive::untracked(approving));
        m_disposers.push_back(reactive::reaction(approving, swipeTexts));
        m_retranslate = [previous = m_retranslate, swipeTexts, approving] {
            previous();
            swipeTexts(reactive::untracked(approving));
        };
    }
}

void SwapTransactionDetails::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_retranslate)
        m_retranslate();
    QWidget::changeEvent(event);
}

SwapTransactionDetails::~SwapTransactionDetails() = default;

QWidget* SwapTransactionDetails::rowView(const SwapDetailRow& row, bool copied, QWidget* parent) const {
    const Trade trade = reactive::untracked([&] { return m_trade->trade.get(); });
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("swap_detail_") +
                         QString(row.id).replace(QLatin1Char(' '), QLatin1Char('_')));
    styleCard(frame, themeColor(ColorRole::surfaceContainer), 14);
    auto* frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(14, 10, 14, 10);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    if (row.id == QStringLiteral("send value") || row.id == QStringLiteral("receive value")) {
        const bool send = row.id == QStringLiteral("send value");
        const auto currency =
            send ? (trade.from ? trade.from : reactive::untracked(m_viewModel->depositCurrency))
                 : (trade.to ? trade.to : reactive::untracked(m_viewModel->receiveCurrency));
        line->addWidget(swapIcon(iconOf(currency), 24, {}, frame));
        if (const auto badge = resolveChainBadgePath(currency)) {
            auto* b = swapIcon(*badge, 12, {}, frame);
            b->setObjectName(QStringLiteral("swap_detail_badge"));
            line->addWidget(b);
        }
    }
    // The memo row tells of a copy in its title's place.
    const bool memoCopied = copied && row.id == QStringLiteral("receive memo");
    line->addWidget(kitLabel(memoCopied ? S::current().copied() : row.title, 14, QFont::Normal,
                             themeColor(memoCopied ? ColorRole::primary : ColorRole::onSurfaceVariant),
                             frame->objectName() + QStringLiteral("_title"), frame));
    auto* value = kitLabel(row.value, 14, QFont::DemiBold, themeColor(ColorRole::onSurface),
                           frame->objectName() + QStringLiteral("_value"), frame);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value, 1);
    if (row.id == QStringLiteral("provider")) {
        auto* copy = assetIcon(QStringLiteral("assets/new-ui/copy.svg"), 18,
                               themeColor(ColorRole::onSurfaceVariant), frame);
        copy->setObjectName(QStringLiteral("swap_detail_provider_copy"));
        line->addWidget(copy);
    }
    frameColumn->addLayout(line);
    if (!row.below.isEmpty()) {
        auto* below = kitLabel(row.below, 12, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                               frame->objectName() + QStringLiteral("_below"), frame);
        below->setWordWrap(true);
        frameColumn->addWidget(below);
    }
    return frame;
}

void SwapTransactionDetails::showRows(const std::vector<SwapDetailRow>& rows) {
    if (m_rows) {
        m_rows->hide();
        m_rows->deleteLater();
    }
    m_rows = new QWidget(this);
    m_rows->setObjectName(QStringLiteral("swap_detail_rows"));
    auto* list = new QVBoxLayout(m_rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    const Trade trade = reactive::untracked([&] { return m_trade->trade.get(); });
    QString section;
    for (const SwapDetailRow& row : rows) {
        if (row.section != section) {
            section = row.section;
            auto* heading = kitLabel(section, 13, QFont::DemiBold, themeColor(ColorRole::onSurfaceVariant),
                                     QString(), m_rows);
            heading->setContentsMargins(4, 8, 0, 0);
            list->addWidget(heading);
        }
        const bool provider = row.id == QStringLiteral("provider");
        if (!provider && row.id != QStringLiteral("receive memo")) {
            list->addWidget(rowView(row, false, m_rows));
            continue;
        }
        // A tap on the row copies the whole trade id or extra id, not the shortened text shown.
        CopyWrapper::Options copy;
        copy.clipboardData = provider ? trade.id : trade.toAddressExtraId.value_or(QString());
        copy.scheduler = m_scheduler;
        copy.builder = [this, row](bool copied) { return rowView(row, copied, nullptr); };
        auto* wrapper = new CopyWrapper(std::move(copy), m_rows);
        wrapper->setObjectName(QStringLiteral("swap_detail_copy_") +
                               QString(row.id).replace(QLatin1Char(' '), QLatin1Char('_')));
        list->addWidget(wrapper);
    }
    m_list->addWidget(m_rows);
    // Shown now rather than after the event loop, so that the sheet never measures the list without it.
    if (isVisible())
        m_rows->show();
}

QSize SwapTransactionDetails::sizeHint() const {
    return sheetContentSizeHint(*this);
}

namespace {

// Paying the deposit: a hardware wallet's device first (connected on the connect page when it is not),
// then the trade's own build of the deposit transaction. Holds nothing of the sheet, which may go while
// a step is awaited.
QCoro::Task<> payDeposit(SwapConfirmArgs args, std::weak_ptr<bool> alive) {
    const auto trade = args.tradeViewModel;
    SendViewModel* send = trade->sendViewModel();
    std::shared_ptr<WalletBase> wallet;
    try {
        wallet = send ? reactive::untracked(send->wallet) : args.viewModel->wallet();
    } catch (const std::exception&) {
        wallet = nullptr;
    }
    if (wallet && wallet->isHardwareWallet()) {
        const WalletType type = wallet->type();
        const auto device = args.hardwareWallet;
        const bool connected = device && device->isConnected(type);
        if (connected) {
            QCoro::Task<> binding = device->initWallet(wallet);
            co_await std::move(binding);
        } else {
            ConnectDevicePageParams params;
            params.walletType = type;
            params.hardwareWalletType = wallet->hardwareWalletType().value_or(HardwareWalletType::ledger);
            params.onConnectDevice = [device, wallet](QObject* context, std::any) {
                [](std::shared_ptr<HardwareWalletViewModel> device, std::shared_ptr<WalletBase> wallet,
                   QPointer<QObject> page) -> QCoro::Task<> {
                    if (device) {
                        QCoro::Task<> binding = device->initWallet(wallet);
                        co_await std::move(binding);
                    }
                    if (auto* widget = qobject_cast<QWidget*>(page.data()))
                        popPageOf(widget);
                }(device, wallet, context);
            };
            if (args.connectDevice) {
                QCoro::Task<> connecting = args.connectDevice(std::move(params));
                co_await std::move(connecting);
            }
            const bool connectedNow = device && device->isConnected(type);
            // No device, nothing to sign with: the sheet stays open with nothing to confirm.
            if (!connectedNow)
                co_return;
        }
    }
    if (alive.expired())
        co_return;
    QCoro::Task<> confirming = trade->confirmSending();
    co_await std::move(confirming);
}

} // namespace

SwapConfirmSheet::SwapConfirmSheet(SwapConfirmArgs args, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_close(std::move(close)),
      m_slider(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("swap_confirm_sheet"));
    m_details = new SwapTransactionDetails(m_args, m_close, this);
    TransactionCommittedActions actions;
    actions.done = m_close;
    m_committed = new TransactionCommitedScreen(nullptr, std::move(actions), this);
    m_committed->hide();
    m_details->installEventFilter(this);
    m_committed->installEventFilter(this);
    m_slider->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slider, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_slide = value.toReal();
        place();
        updateGeometry();
    });
    connect(m_slider, &QVariantAnimation::finished, this, [this] {
        m_details->hide();
        place();
    });
    if (SendViewModel* send = m_args.tradeViewModel->sendViewModel()) {
        m_committedReaction = reactive::reaction(
            [send] { return send->state.get().kind == ExecutionState::Kind::transactionCommitted; },
            [this](bool committed) {
                if (committed)
                    onCommitted();
            });
    }
}

SwapConfirmSheet::~SwapConfirmSheet() = default;

void SwapConfirmSheet::start() {
    if (!m_args.viewModel->isSendFromExternal.get())
        payDeposit(m_args, m_alive);
}

void SwapConfirmSheet::onCommitted() {
    if (m_isCommitted)
        return;
    m_isCommitted = true;
    m_committed->show();
    const int ms = animationMs(kSlideMs);
    if (ms <= 0) {
        m_slide = 1;
        m_details->hide();
        place();
        updateGeometry();
    } else {
        m_slider->setDuration(ms);
        m_slider->setStartValue(0.0);
        m_slider->setEndValue(1.0);
        m_slider->start();
    }
    std::weak_ptr<bool> alive = m_alive;
    QPointer<SwapConfirmSheet> self(this);
    auto closeLater = [alive, self] {
        if (alive.expired() || !self || !self->isVisible())
            return;
        if (self->m_close)
            self->m_close();
    };
    if (m_args.scheduler)
        m_args.scheduler->schedule(kCloseAfterCommit, std::move(closeLater));
    else
        QTimer::singleShot(kCloseAfterCommit, this, std::move(closeLater));
}

QSize SwapConfirmSheet::sizeHint() const {
    const QSize details = m_details->sizeHint();
    const QSize committed = m_committed->sizeHint();
    const int h = int(std::lround(details.height() * (1 - m_slide) + committed.height() * m_slide));
    return {std::max(details.width(), committed.width()), h};
}

QSize SwapConfirmSheet::minimumSizeHint() const {
    return {0, 0};
}

void SwapConfirmSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool SwapConfirmSheet::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_details || watched == m_committed) && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // The sheet around watches this widget, which has no layout of its own to ask for one.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &request);
    }
    return QWidget::eventFilter(watched, event);
}

void SwapConfirmSheet::place() {
    const int w = width();
    const int offset = int(std::lround(w * m_slide));
    m_details->setGeometry(-offset, 0, w, height());
    m_committed->setGeometry(w - offset, 0, w, height());
}

bool openSwapConfirmSheet(QWidget* context, SwapConfirmArgs args, std::function<void()> closed) {
    auto finished = std::make_shared<bool>(false);
    auto once = [finished, closed = std::move(closed)] {
        if (!*finished && closed) {
            *finished = true;
            closed();
        }
    };
    SwapConfirmSheet* content = nullptr;
    ModalSheet* sheet = showModalSheet(
        context,
        [&](ModalSheet& s) -> QWidget* {
            content = new SwapConfirmSheet(std::move(args), [guard = QPointer<ModalSheet>(&s)] {
                if (guard)
                    guard->reject();
            });
            return content;
        },
        true);
    if (!sheet || !content)
        return false;
    QObject::connect(sheet, &QDialog::finished, sheet, once);
    content->start();
    return true;
}

} // namespace qv::newui
