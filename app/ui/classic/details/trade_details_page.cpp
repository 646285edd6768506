#include "ui/classic/details/trade_details_page.h"

#include "l10n/texts.h"
#include "ui/classic/kit/standard_list.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

kit::TextStyle textStyleOf(int size, int weight, kit::ColorRole role) {
    return kit::ThemeX::current()
        .textStyle(kit::TextSlot::bodyMedium)
        .withSize(size)
        .withWeight(weight)
        .withColor(kit::ThemeX::color(role));
}

// A box with an arrow leaving it at its top right corner.
class LaunchIcon : public QToolButton {
public:
    explicit LaunchIcon(QWidget* parent) : QToolButton(parent) {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kit::ThemeX::color(kit::ColorRole::onSurface), 1.8, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        const QRectF box(12, 14, 14, 14);
        QPainterPath frame;
        frame.moveTo(box.left() + 7, box.top());
        frame.lineTo(box.left(), box.top());
        frame.lineTo(box.left(), box.bottom());
        frame.lineTo(box.right(), box.bottom());
        frame.lineTo(box.right(), box.bottom() - 7);
        p.drawPath(frame);
        p.drawLine(QPointF(box.left() + 6, box.bottom() - 6), QPointF(box.right() + 2, box.top() - 2));
        p.drawLine(QPointF(box.right() + 2, box.top() - 2), QPointF(box.right() - 4, box.top() - 2));
        p.drawLine(QPointF(box.right() + 2, box.top() - 2), QPointF(box.right() + 2, box.top() + 4));
    }
};

class LinkText : public QPushButton {
public:
    LinkText(const QString& text, QWidget* parent) : QPushButton(parent), m_text(text) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        setFont(textStyleOf(16, 500, kit::ColorRole::onSurface).font());
        setMinimumHeight(QFontMetrics(font()).height() + 4);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(kit::ThemeX::color(kit::ColorRole::onSurface));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font()).elidedText(m_text, Qt::ElideMiddle, width()));
        if (hasFocus()) {
            p.setPen(QPen(kit::ThemeX::color(kit::ColorRole::primary), 1));
            p.drawLine(rect().bottomLeft(), rect().bottomRight());
        }
    }

private:
    QString m_text;
};

} // namespace

TrackTradeRow::TrackTradeRow(const TrackTradeListItem& row, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("track_trade_row"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(24, 12, 12, 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    column->addWidget(kit::styledLabel(row.title, textStyleOf(14, 500, kit::ColorRole::onSurfaceVariant),
                                       QStringLiteral("track_trade_title"), this));
    auto* text = new LinkText(row.value, this);
    text->setObjectName(QStringLiteral("track_trade_link_text"));
    const QString value = row.value;
    connect(text, &QPushButton::clicked, this,
            [this, value] { kit::ClipboardUtil::copyToClipboard(this, value); });
    column->addWidget(text);
    line->addLayout(column, 1);
    auto* launch = new LaunchIcon(this);
    launch->setObjectName(QStringLiteral("track_trade_launch"));
    launch->setAccessibleName(tr("Open %1").arg(row.title));
    connect(launch, &QToolButton::clicked, this, [onTap = row.onTap] {
        if (onTap)
            onTap();
    });
    line->addWidget(launch, 0, Qt::AlignVCenter);
}

namespace {

details::RenderedRow unsupportedRow(const TradeProviderUnsupportedItem& row) {
    const QString text = row.value;
    return {kit::StandardListWidgetRow{[text](QWidget* parent) -> QWidget* {
                                           auto* label = kit::styledLabel(
                                               text, textStyleOf(16, 500, kit::ColorRole::error),
                                               QStringLiteral("trade_provider_unsupported"), parent);
                                           label->setAlignment(Qt::AlignCenter);
                                           label->setWordWrap(true);
                                           label->setContentsMargins(24, 12, 24, 12);
                                           return label;
                                       },
                                       QStringLiteral("trade_provider_unsupported")}};
}

details::RenderedRow tradeRow(const DetailRow& row) {
    if (const auto* unsupported = dynamic_cast<const TradeProviderUnsupportedItem*>(row.get()))
        return unsupportedRow(*unsupported);
    if (const auto* status = dynamic_cast<const DetailsListStatusItem*>(row.get()))
        return details::statusRow(*status, false);
    if (const auto card = std::dynamic_pointer_cast<const TradeDetailsListCardItem>(row))
        return details::cardRow(card, true);
    if (const auto* track = dynamic_cast<const TrackTradeListItem*>(row.get())) {
        const TrackTradeListItem copy = *track;
        return {kit::StandardListWidgetRow{
            [copy](QWidget* parent) -> QWidget* { return new TrackTradeRow(copy, parent); },
            QStringLiteral("track_trade_row")}};
    }
    if (dynamic_cast<const StandartListItem*>(row.get()))
        return details::plainCopyingRow(*row);
    return details::emptyBox();
}

} // namespace

TradeDetailsPage::TradeDetailsPage(std::shared_ptr<TradeDetailsViewModel> viewModel, QWidget* parent)
    : details::ObservedDetailsPage(
          [] { return S::current().trade_details_title(); }, [viewModel] { return viewModel->items.get(); }, &tradeRow,
          [viewModel] { viewModel->cancel(); }, parent),
      m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("trade_details_page"));
}

} // namespace qv
