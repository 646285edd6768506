#include "ui/classic/details/fullscreen_qr_page.h"

#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/kit/theme_provider.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

constexpr int kInnerSpace = 10;
constexpr int kBorder = 3;

// The rounded square: surface, primary border; the code sits inside a second border in the surface colour.
class FramedSquare : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF outer =
            QRectF(rect()).adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, -kBorder / 2.0);
        p.setPen(QPen(kit::ThemeX::color(kit::ColorRole::primary), kBorder));
        p.setBrush(kit::ThemeX::color(kit::ColorRole::surface));
        p.drawRoundedRect(outer, 16, 16);
    }
};

} // namespace

FullscreenQrSquare::FullscreenQrSquare(QString data, QWidget* parent)
    : QWidget(parent), m_data(std::move(data)), m_square(new FramedSquare(this)) {
    // The square is the element the opening transition is keyed by: the code's text.
    m_square->setObjectName(QStringLiteral("fullscreen_qr_square"));
    m_square->setProperty("heroTag", m_data);
    setMinimumSize(120, 120);
}

void FullscreenQrSquare::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int margin = static_cast<int>(width() * 0.05);
    const int side = std::max(0, std::min(width() - 2 * margin, height()));
    m_square->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
    const int codeSide = std::max(1, side - 2 * (kInnerSpace + 2 * kBorder));
    if (m_image && m_image->width() == codeSide)
        return;
    // The code is drawn at the square's size; a new size draws it anew.
    delete m_image;
    kit::QrImageOptions options;
    options.size = codeSide;
    m_image = new kit::QrImage(m_data, options, m_square);
    m_image->setObjectName(QStringLiteral("fullscreen_qr_image"));
    const int offset = kInnerSpace + 2 * kBorder;
    m_image->move(offset, offset);
    m_image->show();
}

FullscreenQRPage::FullscreenQRPage(QrViewData qrViewData, QWidget* parent)
    : kit::BasePage(parent), m_qrViewData(std::move(qrViewData)) {
    setObjectName(QStringLiteral("fullscreen_qr_page"));
    setRoute(true, false);
    setOnClose([this] { popPageOf(this); });
}

QWidget* FullscreenQRPage::rootWrapper(QWidget* page) {
    return new kit::GradientBackground(page);
}

QWidget* FullscreenQRPage::leading() {
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("fullscreen_qr_back_button"));
    back->setArrowType(Qt::LeftArrow);
    back->setIconSize(QSize(16, 16));
    back->setAutoRaise(true);
    back->setFixedSize(37, 37);
    back->setCursor(Qt::PointingHandCursor);
    back->setAccessibleName(tr("Back"));
    back->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::onSurface));
    connect(back, &QToolButton::clicked, this, [this] { onClose(); });
    return back;
}

QWidget* FullscreenQRPage::body() {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FullscreenQrSquare(m_qrViewData.data, body));
    return body;
}

} // namespace qv
