#include "ui/new/send/send_confirm_sheet.h"

#include "send/view_model/send_view_model.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/send/send_confirm_bottom.h"
#include "ui/new/send/send_transaction_details.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

namespace qv::newui {

SendConfirmSheet::SendConfirmSheet(SendViewModel& viewModel, const QString& title,
                                   std::optional<QString> iconPath, TransactionCommittedActions actions,
                                   QWidget* parent)
    : QWidget(parent), m_slider(new QVariantAnimation(this)), m_resize(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("send_confirm_sheet"));
    m_details = new SendTransactionDetails(viewModel, title, std::move(iconPath), actions.done, this);
    m_committed = new TransactionCommitedScreen(&viewModel, std::move(actions), this);
    // The committed pane waits, hidden from accessibility, one width to the right.
    m_committed->hide();
    m_details->installEventFilter(this);
    m_committed->installEventFilter(this);
    m_slider->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slider, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_slide = value.toReal();
        place();
        relayout();
    });
    connect(m_slider, &QVariantAnimation::finished, this, [this] {
        m_details->hide();
        place();
    });
    m_resize->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownHeight = value.toInt();
        relayout();
    });
    connect(m_resize, &QVariantAnimation::finished, this, [this] { relayout(); });
    // Only a change into the committed state slides; nothing slides back.
    m_committedReaction = reactive::reaction(
        [&viewModel] { return viewModel.state.get().kind == ExecutionState::Kind::transactionCommitted; },
        [this](bool committed) {
            if (committed)
                setCommitted();
        });
}

SendConfirmSheet::~SendConfirmSheet() = default;

void SendConfirmSheet::setCommitted() {
    if (m_isCommitted)
        return;
    m_isCommitted = true;
    m_committed->show();
    const int ms = animationMs(kSlideMs);
    if (ms <= 0) {
        m_slide = 1;
        m_details->hide();
        place();
        relayout();
        return;
    }
    m_slider->setDuration(ms);
    m_slider->setStartValue(0.0);
    m_slider->setEndValue(1.0);
    m_slider->start();
}

int SendConfirmSheet::naturalHeight() const {
    const int review = m_details->sizeHint().height();
    const int committed = m_committed->sizeHint().height();
    return int(std::lround(review * (1 - m_slide) + committed * m_slide));
}

bool SendConfirmSheet::isResizing() const {
    return m_resize->state() == QAbstractAnimation::Running;
}

QSize SendConfirmSheet::sizeHint() const {
    int h = isResizing() ? m_shownHeight : naturalHeight();
    if (const QWidget* w = window(); w && w != this)
        h = std::min(h, std::max(0, w->height() - kTopStrip));
    return {std::max(m_details->sizeHint().width(), m_committed->sizeHint().width()), h};
}

QSize SendConfirmSheet::minimumSizeHint() const {
    return {0, 0};
}

void SendConfirmSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool SendConfirmSheet::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_details || watched == m_committed) && event->type() == QEvent::LayoutRequest) {
        // A pane's new height is reached over time; the slide moves the height itself.
        const int ms = animationMs(kResizeMs);
        const int natural = naturalHeight();
        const int from = isResizing() ? m_shownHeight : height();
        if (ms > 0 && isVisible() && height() > 0 && m_slider->state() != QAbstractAnimation::Running &&
            natural != from && (!isResizing() || m_resize->endValue().toInt() != natural)) {
            m_resize->stop();
            m_shownHeight = from;
            m_resize->setDuration(ms);
            m_resize->setStartValue(from);
            m_resize->setEndValue(natural);
            m_resize->start();
        }
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void SendConfirmSheet::relayout() {
    updateGeometry();
    // The sheet that shows this watches its content for layout requests; this widget has no layout of
    // its own to send one.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
}

void SendConfirmSheet::place() {
    const int w = width();
    const int offset = int(std::lround(w * m_slide));
    // Each pane keeps the sheet's full height while it slides; the sheet's own height follows the slide.
    m_details->setGeometry(-offset, 0, w, height());
    m_committed->setGeometry(w - offset, 0, w, height());
}

ModalSheet* openSendConfirmSheet(QWidget* context, SendViewModel& viewModel, const QString& title,
                                 std::optional<QString> iconPath, TransactionCommittedActions actions,
                                 std::function<void()> closed, std::shared_ptr<void> owner) {
    auto guard = std::make_shared<QPointer<ModalSheet>>();
    auto close = [guard] {
        if (*guard)
            (*guard)->reject();
    };
    actions.done = close;
    ModalSheet* sheet = showModalSheet(
        context,
        [&](ModalSheet&) -> QWidget* {
            auto* made = new SendConfirmSheet(viewModel, title, std::move(iconPath), std::move(actions));
            made->details()->setOwner(std::move(owner));
            return made;
        },
        false);
    if (!sheet)
        return nullptr;
    *guard = sheet;
    sheet->setDragDismissible(false);
    auto once = std::make_shared<std::function<void()>>(std::move(closed));
    QObject::connect(sheet, &QDialog::finished, sheet, [once] {
        if (*once) {
            auto run = std::move(*once);
            *once = nullptr;
            run();
        }
    });
    return sheet;
}

} // namespace qv::newui
