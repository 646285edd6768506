#include "ui/classic/wallet_tiles/grouped_wallet_expansion_tile.h"

#include "core/crypto_currency.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

constexpr int kPointerWidth = 4;
constexpr int kIconSize = 32;

// A row that reports a click or Space/Return as a tap; its labels let the pointer through.
class TapRow : public QFrame {
public:
    TapRow(std::function<void()> onTap, QWidget* parent = nullptr)
        : QFrame(parent), m_onTap(std::move(onTap)) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
             event->key() == Qt::Key_Enter) &&
            m_onTap) {
            m_onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

QWidget* currencyIcon(WalletType type) {
    const CryptoCurrency::Ptr currency = walletTypeToCryptoCurrency(type);
    auto* icon =
        new kit::AssetImage(currency ? currency->iconPath().value_or(QString()) : QString(), std::nullopt);
    icon->setFixedSize(kIconSize, kIconSize);
    return icon;
}

// The current wallet's bar, or a gap of its width.
QWidget* pointer(bool shown) {
    auto* bar = new QFrame;
    bar->setFixedSize(kPointerWidth, 24);
    if (shown) {
        bar->setObjectName(GroupedWalletExpansionTile::pointerName());
        bar->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::primary));
        bar->setAutoFillBackground(true);
    }
    return bar;
}

} // namespace

GroupedWalletExpansionTile::GroupedWalletExpansionTile(Options options, QWidget* parent)
    : QFrame(parent), m_options(std::move(options)) {
    if (m_options.tileKey)
        setObjectName(*m_options.tileKey);
    const kit::ColorRole background =
        m_options.isSelected ? kit::ColorRole::primary : kit::ColorRole::surfaceContainer;
    const kit::ColorRole foreground =
        m_options.isSelected ? kit::ColorRole::onPrimary : kit::ColorRole::onSurface;
    setProperty("backgroundRole", kit::colorRoleName(background));
    setProperty("foregroundRole", kit::colorRoleName(foreground));
    setAutoFillBackground(true);

    const bool hasChildren = !m_options.childWallets.empty();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    const int inner = m_options.isCurrentlySelectedWallet ? 0 : 16;
    row->setContentsMargins(inner, 8, inner, 8);
    row->setSpacing(12);

    // Without children the leading element is part of the title's tap target.
    const auto tapTitle = [this, hasChildren] {
        if (m_options.onTitleTapped)
            m_options.onTitleTapped();
        else if (hasChildren)
            setExpanded(!m_expanded);
    };
    if (m_options.leadingWidget) {
        if (!hasChildren && m_options.onTitleTapped) {
            auto* leading = new TapRow(m_options.onTitleTapped);
            leading->setFocusPolicy(Qt::NoFocus);
            auto* box = new QHBoxLayout(leading);
            box->setContentsMargins(0, 0, 0, 0);
            box->addWidget(m_options.leadingWidget);
            row->addWidget(leading);
        } else {
            row->addWidget(m_options.leadingWidget);
        }
    }
    auto* title = new TapRow(tapTitle);
    title->setObjectName(titleName());
    title->setAccessibleName(m_options.title);
    auto* titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto* titleText = new QLabel(m_options.title);
    titleText->setProperty("textStyle", kit::textSlotName(kit::TextSlot::titleMedium));
    titleText->setProperty("foregroundRole", kit::colorRoleName(foreground));
    titleText->setWordWrap(true);
    titleLayout->addWidget(titleText);
    row->addWidget(title, 1);

    if (m_options.trailingWidget) {
        row->addWidget(m_options.trailingWidget);
    } else if (hasChildren) {
        m_arrow = new QToolButton;
        m_arrow->setObjectName(arrowName());
        m_arrow->setAutoRaise(true);
        m_arrow->setArrowType(Qt::DownArrow);
        m_arrow->setAccessibleName(tr("Expand"));
        connect(m_arrow, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
        row->addWidget(m_arrow);
    }
    column->addWidget(header);

    if (hasChildren) {
        m_children = new QWidget;
        auto* childColumn = new QVBoxLayout(m_children);
        childColumn->setContentsMargins(inner, 0, inner, 8);
        childColumn->setSpacing(4);
        for (const WalletListItem& item : m_options.childWallets)
            childColumn->addWidget(buildChildRow(item));
        column->addWidget(m_children);
        const bool holdsCurrent = std::any_of(m_options.childWallets.begin(), m_options.childWallets.end(),
                                              [](const WalletListItem& item) { return item.isCurrent; });
        m_expanded = m_options.shouldShowCurrentWalletPointer && holdsCurrent;
        m_children->setVisible(m_expanded);
        if (m_arrow)
            m_arrow->setArrowType(m_expanded ? Qt::UpArrow : Qt::DownArrow);
    }
}

QWidget* GroupedWalletExpansionTile::buildChildRow(const WalletListItem& item) {
    auto* row = new TapRow([this, item] {
        if (m_options.onChildItemTapped)
            m_options.onChildItemTapped(item);
    });
    row->setObjectName(item.name);
    row->setAccessibleName(item.name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(pointer(item.isCurrent && m_options.shouldShowCurrentWalletPointer));
    layout->addWidget(currencyIcon(item.type));
    auto* name = new QLabel(item.name);
    name->setWordWrap(true);
    // At most two lines.
    name->setMaximumHeight(2 * name->fontMetrics().lineSpacing() + 2);
    name->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyMedium));
    layout->addWidget(name, 1);
    if (m_options.childTrailingWidget) {
        if (QWidget* trailing = m_options.childTrailingWidget(item))
            layout->addWidget(trailing);
    }
    return row;
}

void GroupedWalletExpansionTile::setExpanded(bool expanded) {
    if (!m_children || expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_children->setVisible(expanded);
    if (m_arrow)
        m_arrow->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    if (m_options.onExpansionChanged)
        m_options.onExpansionChanged(expanded);
}

QWidget* GroupedWalletExpansionTile::childRow(const QString& name) const {
    if (!m_children)
        return nullptr;
    return m_children->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

} // namespace qv
