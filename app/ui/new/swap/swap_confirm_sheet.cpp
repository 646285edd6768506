#include "ui/new/swap/swap_confirm_sheet.h"

#include "app_core/amount_parsing_proxy.h"
#include "core/amount_text.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/swap/swap_address_modals.h"
#include "ui/new/swap/swap_components.h"
#include "ui/new/swap/swap_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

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
                                          const QString& receiveAmount) {
    const Trade trade = tradeViewModel.trade.get();
    const auto from = trade.from ? trade.from : viewModel.depositCurrency.get();
    const auto to = trade.to ? trade.to : viewModel.receiveCurrency.get();
    std::vector<SwapDetailRow> rows;
    const QString send = QStringLiteral("Send");
    const QString receive = QStringLiteral("Receive");
    const QString swapId = QStringLiteral("Swap ID (Tap to copy)");

    QString sendValue;
    if (from) {
        const auto amount = Money::tryParse(smartAmountSanitizer(trade.amount), from);
        sendValue =
            viewModel.amountParsingProxy()->asDisplayStringWithSymbol(amount.value_or(Money::zero(from)));
    }
    rows.push_back({send, QStringLiteral("send value"), fullNameOf(from), sendValue, {}});
    rows.push_back({send,
                    QStringLiteral("sender"),
                    QStringLiteral("From"),
                    viewModel.isSendFromExternal.get()
                        ? QStringLiteral("External wallet")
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
         QStringLiteral("To"),
         !displayName.isEmpty() ? displayName : kit::middleTruncate(trade.payoutAddress.value_or(QString())),
         {}});
    const QString extraId = trade.toAddressExtraId.value_or(QString());
    if (!extraId.isEmpty()) {
        const bool tag = to && memoLabelTypeFor(*to) == MemoLabelType::destinationTag;
        rows.push_back({receive,
                        QStringLiteral("receive memo"),
                        tag ? QStringLiteral("Destination tag:") : QStringLiteral("Memo"),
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
                        QStringLiteral("Trocador Provider"),
                        trade.providerName.value_or(QString()),
                        {}});
    }
    return rows;
}

SwapTransactionDetails::SwapTransactionDetails(
    std::shared_ptr<ExchangeViewModelInterface> viewModel,
    std::shared_ptr<ExchangeTradeViewModelInterface> tradeViewModel, QString receiveAmount,
    std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_trade(std::move(tradeViewModel)) {
    setObjectName(QStringLiteral("swap_transaction_details"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(10);
    const Trade trade = m_trade->trade.get();
    const auto from = trade.from ? trade.from : m_viewModel->depositCurrency.get();
    const auto to = trade.to ? trade.to : m_viewModel->receiveCurrency.get();
    ModalTopBarOptions bar;
    bar.leadingWidget = new SwapModalHeader(iconOf(from), iconOf(to));
    bar.trailingIcon = KitIcon::close();
    bar.trailingSemanticLabel = QStringLiteral("Close");
    bar.onTrailingPressed = close;
    column->addWidget(new ModalTopBar(QString(), bar, this));

    auto* list = new QVBoxLayout;
    list->setContentsMargins(18, 0, 18, 0);
    list->setSpacing(6);
    QString section;
    for (const SwapDetailRow& row : swapDetailRows(*m_viewModel, *m_trade, receiveAmount)) {
        if (row.section != section) {
            section = row.section;
            auto* heading = kitLabel(section, 13, QFont::DemiBold, themeColor(ColorRole::onSurfaceVariant),
                                     QString(), this);
            heading->setContentsMargins(4, 8, 0, 0);
            list->addWidget(heading);
        }
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("swap_detail_") +
                             QString(row.id).replace(QLatin1Char(' '), QLatin1Char('_')));
        styleCard(frame, themeColor(ColorRole::surfaceContainer), 14);
        auto* frameColumn = new QVBoxLayout(frame);
        frameColumn->setContentsMargins(14, 10, 14, 10);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        if (row.id == QStringLiteral("send value") || row.id == QStringLiteral("receive value")) {
            const auto currency = row.id == QStringLiteral("send value") ? from : to;
            line->addWidget(swapIcon(iconOf(currency), 24, {}, frame));
            if (const auto badge = resolveChainBadgePath(currency)) {
                auto* b = swapIcon(*badge, 12, {}, frame);
                b->setObjectName(QStringLiteral("swap_detail_badge"));
                line->addWidget(b);
            }
        }
        auto* title = kitLabel(row.title, 14, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                               frame->objectName() + QStringLiteral("_title"), frame);
        line->addWidget(title);
        auto* value = kitLabel(row.value, 14, QFont::DemiBold, themeColor(ColorRole::onSurface),
                               frame->objectName() + QStringLiteral("_value"), frame);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(value, 1);
        frameColumn->addLayout(line);
        if (!row.below.isEmpty()) {
            auto* below = kitLabel(row.below, 12, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                                   frame->objectName() + QStringLiteral("_below"), frame);
            below->setWordWrap(true);
            below->setTextInteractionFlags(Qt::TextSelectableByMouse);
            frameColumn->addWidget(below);
        }
        if (row.id == QStringLiteral("provider") || row.id == QStringLiteral("receive memo")) {
            const QString copied =
                row.id == QStringLiteral("provider") ? trade.id : trade.toAddressExtraId.value_or(QString());
            auto* copy = new QPushButton(QStringLiteral("Copy"), frame);
            copy->setObjectName(frame->objectName() + QStringLiteral("_copy"));
            copy->setFlat(true);
            connect(copy, &QPushButton::clicked, this,
                    [this, copied] { kit::ClipboardUtil::copyToClipboard(this, copied); });
            line->addWidget(copy);
        }
        list->addWidget(frame);
    }
    column->addLayout(list);
    if (m_viewModel->isSendFromExternal.get()) {
        auto* next = new QPushButton(QStringLiteral("Continue"), this);
        next->setObjectName(QStringLiteral("swap_confirm_continue"));
        next->setMinimumHeight(52);
        next->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
                           "font-weight: 600; }")
                .arg(themeColor(ColorRole::primary).name(), themeColor(ColorRole::onPrimary).name()));
        auto* wrap = new QHBoxLayout;
        wrap->setContentsMargins(18, 6, 18, 0);
        wrap->addWidget(next);
        column->addLayout(wrap);
        connect(next, &QPushButton::clicked, this, [this, close, from, to] {
            const Trade t = m_trade->trade.get();
            openSwapSendExternalModal(
                this, SwapSendExternalArgs{t.amount, m_trade, from, to, t.inputAddress.value_or(QString())},
                close);
        });
    }
}

QSize SwapTransactionDetails::sizeHint() const {
    return sheetContentSizeHint(*this);
}

bool openSwapConfirmSheet(QWidget* context, std::shared_ptr<ExchangeViewModelInterface> viewModel,
                          std::shared_ptr<ExchangeTradeViewModelInterface> tradeViewModel,
                          QString receiveAmount, std::function<void()> closed) {
    auto finished = std::make_shared<bool>(false);
    auto once = [finished, closed = std::move(closed)] {
        if (!*finished && closed) {
            *finished = true;
            closed();
        }
    };
    ModalSheet* sheet = showModalSheet(
        context,
        [&](ModalSheet& s) -> QWidget* {
            auto* details = new SwapTransactionDetails(viewModel, tradeViewModel, receiveAmount,
                                                       [guard = QPointer<ModalSheet>(&s)] {
                                                           if (guard)
                                                               guard->reject();
                                                       });
            details->setObjectName(QStringLiteral("swap_confirm_sheet"));
            return details;
        },
        true);
    if (!sheet)
        return false;
    QObject::connect(sheet, &QDialog::finished, sheet, once);
    // A deposit from this wallet is built by the trade's send view model as soon as the sheet opens.
    if (!viewModel->isSendFromExternal.get())
        [](std::shared_ptr<ExchangeTradeViewModelInterface> trade) -> QCoro::Task<> {
            co_await trade->confirmSending();
        }(tradeViewModel);
    return true;
}

} // namespace qv::newui
