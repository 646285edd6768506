#include "ui/new/send/send_confirm_bottom.h"

#include "l10n/texts.h"
#include "ui/new/send/fade.h"
#include "ui/new/send/hardware_wallet_proceed_message.h"

#include "ui/classic/kit/busy_spinner.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/send/send_inputs.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>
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
    box->setAccessibleName(S::current().transaction_error() + QLatin1Char('\n') + error);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    titleRow->addWidget(assetIcon(QStringLiteral("assets/new-ui/warning.svg"), 20, errorColor, box));
    titleRow->addWidget(kitLabel(S::current().transaction_error(), 16, QFont::DemiBold, errorColor,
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
    auto* close = new NewPrimaryButton(S::current().close(), themeColor(ColorRole::primary),
                                       themeColor(ColorRole::onPrimary), std::move(onClose), this);
    close->setObjectName(QStringLiteral("transaction_error_close"));
    column->addWidget(close);
}

SendConfirmBottomWidget::SendConfirmBottomWidget(reactive::Observable<ExecutionState>& state,
                                                 std::function<void()> onSwipe, std::function<void()> onClose,
                                                 QWidget* parent)
    : QWidget(parent), m_onSwipe(std::move(onSwipe)), m_onClose(std::move(onClose)), m_state(&state),
      m_swipeText(S::current().swipe_to_send()), m_buttonText(S::current().send()) {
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

void SendConfirmBottomWidget::setSwipeTexts(const QString& swipeText, const QString& buttonText) {
    if (swipeText == m_swipeText && buttonText == m_buttonText)
        return;
    m_ownSwipeTexts = true;
    m_swipeText = swipeText;
    m_buttonText = buttonText;
    if (m_shownKind != ExecutionState::Kind::executedSuccessfully || !m_shown)
        return;
    // The next step's swipe: a drag of the old one has no business carrying over.
    const int index = m_layout->indexOf(m_shown);
    m_shown->hide();
    m_shown->deleteLater();
    m_shown = makeSwiper();
    m_layout->insertWidget(index < 0 ? m_layout->count() : index, m_shown, 0, Qt::AlignBottom);
    m_shown->show();
}

QWidget* SendConfirmBottomWidget::makeSwiper() {
    return new ConfirmSwiper(m_swipeText, m_buttonText, m_onSwipe, this);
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
    const int heightBefore = height();
    const bool animated = animationMs(kFadeMs) > 0 && isVisible();
    // A part still fading out from an earlier change goes at once.
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
    }
    if (m_shown) {
        if (animated) {
            // The old part leaves the layout and fades out where it was, anchored at the bottom.
            m_leaving = m_shown;
            m_layout->removeWidget(m_leaving);
            m_leaving->setGeometry(0, height() - m_leaving->height(), width(), m_leaving->height());
        } else {
            m_shown->hide();
            m_shown->deleteLater();
        }
        m_shown = nullptr;
    }
    m_shownKind = kind;
    m_shownText = state.text;
    if (!kind) {
        if (animated)
            crossFade(heightBefore);
        return;
    }
    switch (*kind) {
    case Kind::executedSuccessfully:
        m_shown = makeSwiper();
        break;
    case Kind::isExecuting:
        m_shown =
            new LoadingBottomWidget(S::current().generating_transaction() + QStringLiteral("..."), this);
        break;
    case Kind::failure:
        m_shown = new TransactionErrorActions(state.text, m_onClose, this);
        break;
    case Kind::isDeviceSigningResponse:
        m_shown = new LoadingBottomWidget(S::current().signing_transaction() + QStringLiteral("..."), this);
        break;
    case Kind::transactionCommitting:
        m_shown = new LoadingBottomWidget(S::current().sending() + QStringLiteral("..."), this);
        break;
    case Kind::isAwaitingDeviceResponse:
        m_shown =
            new HardwareWalletProceedOnDeviceMessage(m_devicePrompt->first, m_devicePrompt->second, this);
        break;
    default:
        break;
    }
    if (m_shown) {
        m_shown->hide();
        m_layout->addWidget(m_shown, 0, Qt::AlignBottom);
        if (!animated)
            m_shown->show();
    }
    if (animated)
        crossFade(heightBefore);
}

bool SendConfirmBottomWidget::isResizing() const {
    return m_resize && m_resize->state() == QAbstractAnimation::Running;
}

void SendConfirmBottomWidget::crossFade(int heightBefore) {
    const int ms = animationMs(kFadeMs);
    if (m_shown)
        fadeTo(m_shown, true, kFadeMs);
    if (QWidget* leaving = m_leaving) {
        auto* effect = new QGraphicsOpacityEffect(leaving);
        leaving->setGraphicsEffect(effect);
        auto* out = new QPropertyAnimation(effect, "opacity", leaving);
        out->setDuration(ms);
        out->setStartValue(1.0);
        out->setEndValue(0.0);
        out->setEasingCurve(QEasingCurve::InCubic);
        connect(out, &QPropertyAnimation::finished, leaving, [leaving] {
            leaving->hide();
            leaving->deleteLater();
        });
        leaving->raise();
        out->start(QAbstractAnimation::DeleteWhenStopped);
    }
    const QMargins margins = m_layout->contentsMargins();
    const int target = m_shown ? m_shown->sizeHint().height() + margins.top() + margins.bottom() : 0;
    if (!m_resize) {
        m_resize = new QVariantAnimation(this);
        m_resize->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_resize, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setFixedHeight(v.toInt()); });
        connect(m_resize, &QVariantAnimation::finished, this, [this] {
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
        });
    }
    m_resize->stop();
    m_resize->setDuration(ms);
    m_resize->setStartValue(heightBefore);
    m_resize->setEndValue(target);
    setFixedHeight(heightBefore);
    m_resize->start();
}

void SendConfirmBottomWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_leaving)
        m_leaving->setGeometry(0, height() - m_leaving->height(), width(), m_leaving->height());
}

void SendConfirmBottomWidget::retranslate() {
    if (!m_ownSwipeTexts) {
        m_swipeText = S::current().swipe_to_send();
        m_buttonText = S::current().send();
    }
    // The shown part is made again in place, with the new texts.
    if (m_shown) {
        m_layout->removeWidget(m_shown);
        m_shown->hide();
        m_shown->deleteLater();
        m_shown = nullptr;
    }
    m_shownKind.reset();
    m_shownText.clear();
    showState(reactive::untracked([this] { return m_state->get(); }));
}

void SendConfirmBottomWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
