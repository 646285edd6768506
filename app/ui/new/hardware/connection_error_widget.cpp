#include "ui/new/hardware/connection_error_widget.h"

#include "ui/new/hardware/language_follow.h"

#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/new_primary_button.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

// An outlined circle with an exclamation mark, in the theme's error colour.
class ErrorOutlineIcon : public QWidget {
public:
    explicit ErrorOutlineIcon(int size, QWidget* parent) : QWidget(parent) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = themeColor(kit::ColorRole::error);
        const qreal side = width();
        const qreal stroke = side / 12;
        p.setPen(QPen(colour, stroke));
        p.setBrush(Qt::NoBrush);
        const qreal inset = side / 12 + stroke / 2;
        p.drawEllipse(QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
        p.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(side / 2, side * 0.3), QPointF(side / 2, side * 0.56));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(side / 2, side * 0.69), stroke * 0.65, stroke * 0.65);
    }
};

QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

ConnectionErrorWidget::ConnectionErrorWidget(std::function<void()> onRetry, const QString& error, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("connection_error_widget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new ErrorOutlineIcon(80, this), 0, Qt::AlignHCenter);
    column->addWidget(centred(liveText(kitLabel(S::current().pairing_error(), 20, QFont::Medium, themeColor(kit::ColorRole::onSurface),
                                       QStringLiteral("connection_error_title"), this), &S::pairing_error)));
    m_error = centred(kitLabel(error, 16, QFont::Normal, themeColor(kit::ColorRole::onSurfaceVariant),
                               QStringLiteral("connection_error_text"), this));
    column->addWidget(m_error);
    column->addStretch(1);
    m_retry = liveText(new NewPrimaryButton(S::current().try_again(), themeColor(kit::ColorRole::primary),
                                   themeColor(kit::ColorRole::onPrimary), std::move(onRetry), this), &S::try_again);
    m_retry->setObjectName(QStringLiteral("connection_error_try_again"));
    column->addWidget(m_retry);
}

} // namespace qv::newui
