#include "ui/new/send/send_confirm_bottom.h"

#include "ui/new/send/fade.h"
#include "ui/new/send/hardware_wallet_proceed_message.h"

#include "ui/classic/kit/busy_spinner.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/send/send_inputs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

LoadingBottomWidget::LoadingBottomWidget(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loading_bottom_widget"));
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 16, 0, 16);
    row->setSpacing(10);
    row->addStretch(1);
    auto* spinner = new kit::BusySpinner(18, ColorRole::onSurfaceVariant, this);
    spinner->setObjectName(QStringLiteral("loading_bottom_widget_spinner"));
    spinner->setFixedSize(20, 20);
    row->addWidget(spinner);
    row->addWidget(kitLabel(text, 15, QFont::Medium, themeColor(ColorRole::onSurfaceVariant),
                            QStringLiteral("loading_bottom_widget_text"), this));
    row->addStretch(1);
}

TransactionErrorActions::TransactionErrorActions(const QString& error, std::function<void()> onClose,
                                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("transaction_error_actions"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const QColor errorColor = themeColor(ColorRole::error);
    auto* box = new RoundedBox(withAlpha(roleOrSurface(ColorRole::errorContainer), 70), 16, this);
    box->setObjectName(QStringLiteral("transaction_error_box"));
    box->setAccessibleName(tr("Transaction Error") + QLatin1Char('\n') + error);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    titleRow->addWidget(assetIcon(QStringLiteral("assets/new-ui/warning.svg"), 20, errorColor, box));
    titleRow->addWidget(kitLabel(tr("Transaction Error"), 16, QFont::DemiBold, errorColor,
                                 QStringLiteral("transaction_error_title"), box));
    titleRow->addStretch(1);
    inner->addLayout(titleRow);
    auto* message =
        kitLabel(error, 14, QFont::Normal, errorColor, QStringLiteral("transaction_error_text"), box);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inner->addWidget(message);
    column->addWidget(box);
    auto* close = new NewPrimaryButton(tr("Close"), themeColor(ColorRole::primary),
                                       themeColor(ColorRole::onPrimary), std::move(onClose), this);
    close->setObjectName(QStringLiteral("transaction_error_close"));
    column->addWidget(close);
}

SendConfirmBottomWidget::SendConfirmBottomWidget(reactive::Observable<ExecutionState>& state,
                                                 std::function<void()> onSwipe, std::function<void()> onClose,
                                                 QWidget* parent)
    : QWidget(parent), m_onSwipe(std::move(onSwipe)), m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("send_confirm_bottom_widget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    showState(state.get());
    m_disposers.push_back(reactive::reaction([&state] { return state.get(); },
                                             [this](const ExecutionState& s) { showState(s); }));
}

SendConfirmBottomWidget::~SendConfirmBottomWidget() = default;

void SendConfirmBottomWidget::setDevicePrompt(HardwareWalletType type, std::optional<QString> notice) {
    m_devicePrompt = std::pair{type, std::move(notice)};
}

void SendConfirmBottomWidget::showState(const ExecutionState& state) {
    using Kind = ExecutionState::Kind;
    std::optional<Kind> kind;
    switch (state.kind) {
    case Kind::executedSuccessfully:
    case Kind::isExecuting:
    case Kind::failure:
    case Kind::isDeviceSigningResponse:
    case Kind::transactionCommitting:
        kind = state.kind;
        break;
    case Kind::isAwaitingDeviceResponse:
        if (m_devicePrompt)
            kind = state.kind;
        break;
    default:
        break;
    }
    // Only a change of kind (or of the error shown) replaces the part: a rebuild keeps a swipe in progress.
    if (kind == m_shownKind && (kind != Kind::failure || state.text == m_shownText))
        return;
    if (m_shown) {
        m_shown->hide();
        m_shown->deleteLater();
        m_shown = nullptr;
    }
    m_shownKind = kind;
    m_shownText = state.text;
    if (!kind)
        return;
    switch (*kind) {
    case Kind::executedSuccessfully:
        m_shown = new ConfirmSwiper(tr("Swipe to send"), tr("Send"), m_onSwipe, this);
        break;
    case Kind::isExecuting:
        m_shown = new LoadingBottomWidget(tr("Generating transaction") + QStringLiteral("..."), this);
        break;
    case Kind::failure:
        m_shown = new TransactionErrorActions(state.text, m_onClose, this);
        break;
    case Kind::isDeviceSigningResponse:
        m_shown = new LoadingBottomWidget(tr("Signing transaction") + QStringLiteral("..."), this);
        break;
    case Kind::transactionCommitting:
        m_shown = new LoadingBottomWidget(tr("Sending") + QStringLiteral("..."), this);
        break;
    case Kind::isAwaitingDeviceResponse:
        m_shown =
            new HardwareWalletProceedOnDeviceMessage(m_devicePrompt->first, m_devicePrompt->second, this);
        break;
    default:
        break;
    }
    if (m_shown) {
        // The new part fades in where the old one was.
        m_shown->hide();
        m_layout->addWidget(m_shown);
        fadeTo(m_shown, true, kFadeMs);
    }
}

} // namespace qv::newui
