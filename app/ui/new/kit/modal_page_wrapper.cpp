#include "ui/new/kit/modal_page_wrapper.h"

#include "ui/classic/kit/buttons.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_header.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace qv::newui {

namespace {

// Content scrolling under the top bar fades out: the surface colour from nearly clear at the band's
// bottom edge to opaque at its top, in ten even steps.
class FadeBand : public QWidget {
public:
    explicit FadeBand(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("modal_page_fade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        static constexpr std::array<int, 10> kAlphas{5, 25, 50, 100, 150, 200, 235, 255, 255, 255};
        QLinearGradient gradient(0, height(), 0, 0);
        for (std::size_t i = 0; i < kAlphas.size(); ++i)
            gradient.setColorAt(qreal(i) / (kAlphas.size() - 1),
                                withAlpha(themeColor(kit::ColorRole::surface), kAlphas[i]));
        QPainter(this).fillRect(rect(), gradient);
    }
};

} // namespace

ModalPageWrapper::ModalPageWrapper(QWidget* body, ModalTopBar* topBar, ModalHeader* header,
                                   kit::LoadingPrimaryButton* bottomButton, QWidget* parent)
    : QWidget(parent), m_body(body), m_topBar(topBar), m_header(header), m_bottomButton(bottomButton),
      m_scroll(new QScrollArea(this)), m_content(new QWidget) {
    setObjectName(QStringLiteral("modal_page_wrapper"));
    m_content->setObjectName(QStringLiteral("modal_page_content"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(18, 0, 18, 0);
    column->setSpacing(0);
    column->addSpacing(kTopRoom);
    if (m_header) {
        column->addWidget(m_header);
        column->addSpacing(20);
    }
    if (m_body)
        column->addWidget(m_body);
    column->addSpacing(kBottomRoom);
    column->addStretch(1);
    m_content->setAutoFillBackground(false);
    m_scroll->setObjectName(QStringLiteral("modal_page_scroll"));
    m_scroll->setWidget(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#modal_page_content "
                                           "{ background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    if (m_bottomButton)
        m_bottomButton->setParent(this);
    m_fade = new FadeBand(this);
    if (m_topBar)
        m_topBar->setParent(this);
    // Bottom to top: the content, the button, the fade band, the bar.
    if (m_bottomButton)
        m_bottomButton->raise();
    m_fade->raise();
    if (m_topBar)
        m_topBar->raise();
    place();
}

QSize ModalPageWrapper::sizeHint() const {
    return {m_content->sizeHint().width(), m_content->sizeHint().height()};
}

void ModalPageWrapper::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Holding controls, the scroll area is no Tab stop of its own (that press would show nothing): Tab goes
    // to them and the area follows. Holding only text, it keeps its stop, so that the keyboard scrolls it.
    const QList<QWidget*> inside = m_content->findChildren<QWidget*>();
    const bool holdsControls = std::any_of(inside.begin(), inside.end(), [](const QWidget* w) {
        return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->isHidden();
    });
    m_scroll->setFocusPolicy(holdsControls ? Qt::NoFocus : Qt::StrongFocus);
    if (ModalSheet* sheet = ModalSheet::of(this))
        sheet->lendScrollTo(m_scroll);
}

void ModalPageWrapper::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ModalPageWrapper::place() {
    m_scroll->setGeometry(rect());
    m_fade->setGeometry(0, 0, width(), kFadeHeight);
    if (m_topBar)
        m_topBar->setGeometry(0, 0, width(), m_topBar->sizeHint().height());
    if (m_bottomButton) {
        const int h = std::max(m_bottomButton->sizeHint().height(), m_bottomButton->minimumHeight());
        const int w = std::min(width() - 36, m_bottomButton->maximumWidth());
        m_bottomButton->setGeometry((width() - w) / 2, height() - 12 - h, w, h);
    }
}

void ModalPageWrapper::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), themeColor(kit::ColorRole::surface));
}

} // namespace qv::newui
