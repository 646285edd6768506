#include "ui/new/send/recipient_network_sheets.h"

#include "core/crypto_currency.h"
#include "l10n/texts.h"
#include "ui/classic/kit/standard_list.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/network_list_card.h"
#include "ui/new/send/stacked_network_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace qv::newui {

using kit::ColorRole;

namespace {

ModalTopBar* closeBar(const std::function<void(std::optional<qint64>)>& close, QWidget* parent) {
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    bar.onLeadingPressed = [close] {
        if (close)
            close(std::nullopt);
    };
    auto* made = new ModalTopBar(QString(), bar, parent);
    made->setObjectName(QStringLiteral("recipient_network_sheet_top_bar"));
    return made;
}

QLabel* centred(const QString& text, qreal size, int weight, ColorRole role, const QString& name,
                QWidget* parent) {
    QLabel* label = kitLabel(text, size, weight, themeColor(role), name, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

QWidget* networkRow(const RecipientNetworkItem& item, const QString& icon, std::optional<QString> subtitle,
                    const std::function<void(std::optional<qint64>)>& close) {
    auto* row = new kit::RecipientNetworkListRow(item, icon, std::move(subtitle), [close, id = item.chainId] {
        if (close)
            close(id);
    });
    row->setObjectName(QStringLiteral("recipient_network_row_%1").arg(item.chainId));
    row->setAccessibleName(item.name);
    return row;
}

// A scroll area that lets the sheet's panel show through.
QScrollArea* transparentScroll(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("recipient_network_sheet_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

// Opens the sheet the builder makes and waits until it closes: the chain id of the row tapped, or none.
QCoro::Task<std::optional<qint64>>
showNetworkSheet(QWidget* context, bool dismissible, const QString& name,
                 std::function<QWidget*(std::function<void(std::optional<qint64>)>)> build) {
    const auto result = std::make_shared<std::optional<qint64>>();
    const auto held = std::make_shared<QPointer<ModalSheet>>();
    ModalSheet* sheet = showModalSheet(
        context,
        [&](ModalSheet&) -> QWidget* {
            return build([result, held](std::optional<qint64> chosen) {
                *result = chosen;
                if (*held)
                    (*held)->close();
            });
        },
        dismissible);
    if (!sheet)
        co_return std::nullopt;
    sheet->setObjectName(name);
    sheet->setDragDismissible(dismissible);
    *held = sheet;
    (void)co_await kit::dialogAccepted(QPointer<QDialog>(sheet));
    co_return *result;
}

// A round mark on the surface-container colour holding a downward chevron.
class ChevronMark : public QWidget {
public:
    explicit ChevronMark(QWidget* parent) : QWidget(parent) {
        setFixedSize(18, 18);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColor(ColorRole::surfaceContainerHigh));
        painter.drawEllipse(QRectF(rect()));
        QPen pen(themeColor(ColorRole::onSurface), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        painter.drawPolyline(QPolygonF{c + QPointF(-4, -1.5), c + QPointF(0, 2.5), c + QPointF(4, -1.5)});
    }
};

} // namespace

EvmAddressDetectedSheet::EvmAddressDetectedSheet(QList<RecipientNetworkItem> networks,
                                                 std::function<void(std::optional<qint64>)> close,
                                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("evm_address_detected_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(0);
    column->addWidget(closeBar(close, this));

    QStringList icons;
    for (const RecipientNetworkItem& item : networks)
        icons << item.iconPath;
    auto* stacked = new StackedNetworkIcons(icons, this);
    stacked->setObjectName(QStringLiteral("evm_address_detected_icons"));
    column->addWidget(stacked, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(24, 0, 24, 0);
    texts->setSpacing(8);
    texts->addWidget(centred(S::current().evm_address_detected(), 22, QFont::DemiBold, ColorRole::onSurface,
                             QStringLiteral("evm_address_detected_title"), this));
    texts->addWidget(centred(S::current().select_recipient_network_for_tx(), 14, QFont::Normal,
                             ColorRole::onSurfaceVariant, QStringLiteral("evm_address_detected_description"),
                             this));
    column->addLayout(texts);
    column->addSpacing(20);

    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(18, 0, 18, 0);
    QList<QWidget*> rows;
    for (const RecipientNetworkItem& item : networks)
        rows << networkRow(item, item.symbolIconPath.isEmpty() ? item.iconPath : item.symbolIconPath,
                           std::nullopt, close);
    list->addWidget(new NetworkListCard(rows, content));
    list->addStretch(1);
    column->addWidget(transparentScroll(content, this), 1);
}

QCoro::Task<std::optional<qint64>> EvmAddressDetectedSheet::show(QWidget* context,
                                                                 QList<RecipientNetworkItem> networks) {
    // A named builder: temporaries inside a co_await expression are not safe with this compiler.
    std::function<QWidget*(std::function<void(std::optional<qint64>)>)> build =
        [networks](std::function<void(std::optional<qint64>)> close) {
            return new EvmAddressDetectedSheet(networks, std::move(close));
        };
    const std::optional<qint64> chosen = co_await showNetworkSheet(
        context, true, QStringLiteral("evm_address_detected_modal"), std::move(build));
    co_return chosen;
}

SelectRecipientNetworkSheet::SelectRecipientNetworkSheet(qint64 currentChainId,
                                                         QList<RecipientNetworkItem> networks,
                                                         std::function<void(std::optional<qint64>)> close,
                                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("select_recipient_network_sheet"));
    for (const RecipientNetworkItem& item : networks) {
        if (!m_current && item.chainId == currentChainId)
            m_current = item;
        else
            m_compatible << item;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(0);
    column->addWidget(closeBar(close, this));
    QWidget* cube = assetIcon(QStringLiteral("assets/new-ui/network_cube.svg"), 56,
                              themeColor(ColorRole::onSurfaceVariant), this);
    cube->setObjectName(QStringLiteral("select_recipient_network_icon"));
    column->addWidget(cube, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(24, 0, 24, 0);
    texts->setSpacing(8);
    texts->addWidget(centred(S::current().select_recipient_network(), 22, QFont::DemiBold,
                             ColorRole::onSurface, QStringLiteral("select_recipient_network_title"), this));
    texts->addWidget(centred(S::current().select_recipient_network_description(), 14, QFont::Normal,
                             ColorRole::onSurfaceVariant,
                             QStringLiteral("select_recipient_network_description"), this));
    column->addLayout(texts);
    column->addSpacing(20);

    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(18, 0, 18, 0);
    list->setSpacing(0);
    if (m_current) {
        auto* card = new NetworkListCard(
            {networkRow(*m_current, m_current->iconPath, S::current().current_network(), close)}, content);
        card->setObjectName(QStringLiteral("select_recipient_network_current"));
        list->addWidget(card);
    }
    if (!m_compatible.isEmpty()) {
        if (m_current)
            list->addSpacing(20);
        QLabel* caption = kitLabel(S::current().compatible_networks(), 12, QFont::Medium,
                                   themeColor(ColorRole::onSurfaceVariant),
                                   QStringLiteral("select_recipient_network_compatible_caption"), content);
        caption->setContentsMargins(4, 0, 4, 8);
        list->addWidget(caption);
        QList<QWidget*> rows;
        for (const RecipientNetworkItem& item : m_compatible)
            rows << networkRow(item, item.iconPath, std::nullopt, close);
        auto* card = new NetworkListCard(rows, content);
        card->setObjectName(QStringLiteral("select_recipient_network_compatible"));
        list->addWidget(card);
    }
    list->addStretch(1);
    column->addWidget(transparentScroll(content, this), 1);
}

QCoro::Task<std::optional<qint64>> SelectRecipientNetworkSheet::show(QWidget* context, qint64 currentChainId,
                                                                     QList<RecipientNetworkItem> networks) {
    std::function<QWidget*(std::function<void(std::optional<qint64>)>)> build =
        [currentChainId, networks](std::function<void(std::optional<qint64>)> close) {
            return new SelectRecipientNetworkSheet(currentChainId, networks, std::move(close));
        };
    const std::optional<qint64> chosen = co_await showNetworkSheet(
        context, false, QStringLiteral("select_recipient_network_modal"), std::move(build));
    co_return chosen;
}

RecipientNetworkSelector::RecipientNetworkSelector(const QString& networkName, const QString& symbolIconPath,
                                                   std::function<void()> onTap, QWidget* parent)
    : QPushButton(parent) {
    setObjectName(QStringLiteral("recipient_network_selector"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; padding: 0; }"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_networkName = networkName;
    const QString on = S::current().network_prefix_on();
    setAccessibleName(on + QLatin1Char(' ') + networkName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 4, 2, 4);
    row->setSpacing(6);
    row->addWidget(kitLabel(on, 14, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                            QStringLiteral("recipient_network_selector_prefix"), this));
    if (!symbolIconPath.isEmpty()) {
        QWidget* icon = assetIcon(
            symbolIconPath, 18,
            isMonochromeSymbolIcon(symbolIconPath) ? themeColor(ColorRole::primary) : QColor(), this);
        icon->setObjectName(QStringLiteral("recipient_network_selector_icon"));
        row->addWidget(icon);
    }
    row->addWidget(kitLabel(networkName, 14, QFont::Medium, themeColor(ColorRole::primary),
                            QStringLiteral("recipient_network_selector_name"), this));
    row->addWidget(new ChevronMark(this));
    for (QLabel* label : findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(row->sizeHint());
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void EvmAddressDetectedSheet::retranslate() {
    if (auto* title = findChild<QLabel*>(QStringLiteral("evm_address_detected_title")))
        title->setText(S::current().evm_address_detected());
    if (auto* description = findChild<QLabel*>(QStringLiteral("evm_address_detected_description")))
        description->setText(S::current().select_recipient_network_for_tx());
}

void EvmAddressDetectedSheet::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SelectRecipientNetworkSheet::retranslate() {
    const S& s = S::current();
    const std::pair<const char*, QString> texts[] = {
        {"select_recipient_network_title", s.select_recipient_network()},
        {"select_recipient_network_description", s.select_recipient_network_description()},
        {"select_recipient_network_compatible_caption", s.compatible_networks()},
    };
    for (const auto& [name, text] : texts)
        if (auto* label = findChild<QLabel*>(QLatin1String(name)))
            label->setText(text);
    if (auto* current = findChild<QWidget*>(QStringLiteral("select_recipient_network_current")))
        if (auto* subtitle = current->findChild<QLabel*>(QStringLiteral("recipient_network_subtitle")))
            subtitle->setText(s.current_network());
}

void SelectRecipientNetworkSheet::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void RecipientNetworkSelector::retranslate() {
    const QString on = S::current().network_prefix_on();
    setAccessibleName(on + QLatin1Char(' ') + m_networkName);
    if (auto* prefix = findChild<QLabel*>(QStringLiteral("recipient_network_selector_prefix")))
        prefix->setText(on);
}

void RecipientNetworkSelector::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QPushButton::changeEvent(event);
}

} // namespace qv::newui
