#include "ui/new/home/assets_history/assets_section.h"

#include "l10n/texts.h"
#include "ui/new/home/assets_history/history_modal.h"
#include "ui/new/home/assets_history/history_painter.h"
#include "ui/new/home/assets_history/history_section.h"
#include "ui/new/home/assets_history/home_actions.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/line_tab_switcher.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

using kit::ColorRole;

QPainterPath roundedCard(const QRectF& r, bool top, bool bottom, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    if (!top) {
        QPainterPath square;
        square.addRect(QRectF(r.left(), r.top(), r.width(), radius));
        path = path.united(square);
    }
    if (!bottom) {
        QPainterPath square;
        square.addRect(QRectF(r.left(), r.bottom() - radius, r.width(), radius));
        path = path.united(square);
    }
    return path;
}

// The 1-point joint between two asset rows: the card's colour with an inset line.
class AssetSeparator : public QWidget {
public:
    explicit AssetSeparator(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect strip = rect().adjusted(18, 0, -18, 0);
        painter.fillRect(strip, themeColor(ColorRole::surfaceContainer));
        painter.fillRect(strip.adjusted(8, 0, -8, 0), themeColor(ColorRole::surfaceContainerHigh));
    }
};

// The pill at the right of the switch bar.
class ActionPill : public QAbstractButton {
public:
    ActionPill(AssetsHistorySectionActionButton button, QWidget* parent)
        : QAbstractButton(parent), m_button(std::move(button)) {
        setObjectName(QStringLiteral("assets_history_action_button_key"));
        setAccessibleName(m_button.label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(40);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_button.onTap)
                m_button.onTap();
        });
    }
    QSize sizeHint() const override {
        const int label =
            m_button.label.isEmpty()
                ? 0
                : QFontMetrics(kitFont(14, QFont::Medium)).horizontalAdvance(m_button.label) + 6;
        return {12 + label + 18 + 12, 40};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        painter.setPen(hasKeyboardFocus(this) ? QPen(themeColor(ColorRole::primary), 2) : Qt::NoPen);
        painter.setBrush(themeColor(ColorRole::surfaceContainer));
        painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 19, 19);
        qreal x = r.left() + 12;
        if (!m_button.label.isEmpty()) {
            painter.setFont(kitFont(14, QFont::Medium));
            painter.setPen(themeColor(ColorRole::primary));
            const qreal w = QFontMetrics(painter.font()).horizontalAdvance(m_button.label);
            painter.drawText(QRectF(x, r.top(), w + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                             m_button.label);
            x += w + 6;
        }
        paintTintedSvg(painter, m_button.iconPath, QRectF(x, r.center().y() - 9, 18, 18),
                       themeColor(ColorRole::primary));
    }

private:
    AssetsHistorySectionActionButton m_button;
};

} // namespace

// ---- asset row ----

AssetTile::AssetTile(BalanceRecord record, bool swapEnabled, bool bridgeEnabled, QString chainIconPath,
                     std::shared_ptr<WalletBase> wallet, bool roundedTop, bool roundedBottom,
                     std::shared_ptr<HomeActions> actions, QWidget* parent)
    : QAbstractButton(parent), m_record(std::move(record)), m_swapEnabled(swapEnabled),
      m_bridgeEnabled(bridgeEnabled), m_chainIconPath(std::move(chainIconPath)), m_wallet(std::move(wallet)),
      m_roundedTop(roundedTop), m_roundedBottom(roundedBottom), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("asset_tile_") + (m_record.asset ? m_record.asset->title() : QString()));
    setAccessibleName(title());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { openAssetDetails(this, details(), m_actions); });
}

QString AssetTile::title() const {
    if (!m_record.asset)
        return {};
    return m_record.asset->fullName().value_or(m_record.asset->name());
}

QString AssetTile::amountLine() const {
    return m_record.availableBalance + QLatin1Char(' ') + m_record.formattedAssetTitle.left(6);
}

QString AssetTile::fiatText() const {
    // The fiat code and its value; nothing while fiat display is off.
    if (!m_record.fiatCurrency)
        return {};
    return m_record.fiatCurrency->title() + QLatin1Char(' ') + m_record.fiatAvailableAmount;
}

AssetDetails AssetTile::details() const {
    AssetDetails d;
    d.title = title();
    d.currency = m_record.asset;
    d.chainTitle = m_wallet ? chainTitleFor(m_wallet->type()) : QString();
    d.cryptoAmount = m_record.availableBalance;
    d.currencyTitle = m_record.asset ? m_record.asset->title() : QString();
    d.fiatAmount = fiatText();
    d.iconPath = m_record.asset ? m_record.asset->iconPath().value_or(QString()) : QString();
    d.chainIconPath = m_chainIconPath;
    d.wallet = m_wallet;
    d.swapEnabled = m_swapEnabled;
    d.bridgeEnabled = m_bridgeEnabled;
    return d;
}

QSize AssetTile::sizeHint() const {
    return {360, 72};
}

void AssetTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(18, 0, -18, 0);
    painter.fillPath(roundedCard(card, m_roundedTop, m_roundedBottom, 18),
                     themeColor(ColorRole::surfaceContainer));
    if (hasKeyboardFocus(this)) {
        painter.setPen(QPen(themeColor(ColorRole::primary), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedCard(card.adjusted(1, 1, -1, -1), m_roundedTop, m_roundedBottom, 17));
    }
    const QRectF icon(card.left() + 12, card.center().y() - 18, 36, 36);
    const QString name = m_record.asset ? m_record.asset->name() : QString();
    paintIconOrLetters(painter, m_record.asset ? m_record.asset->iconPath().value_or(QString()) : QString(),
                       leadingLetters(name), icon, 20);
    const QFont titleFont = kitFont(16, QFont::Medium);
    const QFont lineFont = kitFont(14, QFont::Normal);
    const QString fiat = fiatText();
    const qreal fiatWidth = QFontMetrics(lineFont).horizontalAdvance(fiat);
    const QRectF texts(icon.right() + 12, card.top(), card.right() - 12 - fiatWidth - 8 - icon.right() - 12,
                       card.height());
    painter.setFont(titleFont);
    painter.setPen(themeColor(ColorRole::onSurface));
    painter.drawText(QRectF(texts.left(), texts.top() + 14, texts.width(), 22),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(title(), Qt::ElideRight, int(texts.width())));
    // The amount line is scaled down to fit rather than cut.
    QFont fitted = lineFont;
    const QString line = amountLine();
    const qreal lineWidth = QFontMetrics(lineFont).horizontalAdvance(line);
    const qreal room = texts.width() - 4;
    if (lineWidth > room && room > 0)
        fitted.setPixelSize(std::max(8, int(lineFont.pixelSize() * room / lineWidth)));
    painter.setFont(fitted);
    painter.setPen(themeColor(ColorRole::onSurfaceVariant));
    painter.drawText(QRectF(texts.left(), texts.top() + 38, room, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     line);
    painter.setFont(lineFont);
    painter.setPen(themeColor(ColorRole::onSurface));
    painter.drawText(QRectF(card.right() - 12 - fiatWidth - 1, card.top(), fiatWidth + 2, card.height()),
                     Qt::AlignRight | Qt::AlignVCenter, fiat);
}

// ---- asset list ----

AssetsSection::AssetsSection(std::shared_ptr<DashboardViewModel> dashboard,
                             std::shared_ptr<HomeActions> actions, QWidget* parent)
    : QWidget(parent), m_dashboard(std::move(dashboard)), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("assets_section"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 18, 0, 18 + 64);
    outer->setSpacing(0);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    outer->addLayout(m_rows);
    outer->addStretch(1);
    m_reaction = reactive::autorun([this] { rebuild(); });
}

QList<AssetTile*> AssetsSection::tiles() const {
    return findChildren<AssetTile*>(QString(), Qt::FindDirectChildrenOnly);
}

void AssetsSection::rebuild() {
    DashboardViewModel& vm = *m_dashboard;
    const auto& balances = vm.services().balanceViewModel;
    std::vector<BalanceRecord> records =
        balances ? balances->formattedBalances.get() : std::vector<BalanceRecord>{};
    const std::shared_ptr<WalletBase> wallet = vm.wallet.get();
    const bool swap = vm.isEnabledSwapAction.get();
    const QString chainIcon = wallet ? chainIconPathFor(*wallet->currency()) : QString();
    reactive::untracked([&] {
        while (QLayoutItem* item = m_rows->takeAt(0)) {
            if (QWidget* w = item->widget())
                discardWidget(w);
            delete item;
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i > 0)
                m_rows->addWidget(new AssetSeparator(this));
            const bool bridge = records[i].asset && vm.showBridge(*records[i].asset);
            m_rows->addWidget(new AssetTile(records[i], swap, bridge, chainIcon, wallet, i == 0,
                                            i + 1 == records.size(), m_actions, this));
        }
    });
}

// ---- switch bar ----

AssetsTopBar::AssetsTopBar(std::vector<AssetsHistorySectionTab> tabs, int selectedTab,
                           std::function<void(int)> onTabSelected, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("assets_top_bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 20, 18, 0);
    QStringList titles;
    for (const auto& tab : tabs)
        titles << tab.title;
    m_switcher = new LineTabSwitcher(titles, selectedTab, std::move(onTabSelected), this);
    row->addWidget(m_switcher);
    row->addStretch(1);
    const auto& selected = tabs[std::size_t(selectedTab)];
    if (selected.actionButton) {
        m_action = new ActionPill(*selected.actionButton, this);
    } else {
        m_action = new QWidget(this);
        m_action->setFixedSize(1, 40);
    }
    row->addWidget(m_action, 0, Qt::AlignRight | Qt::AlignVCenter);
}

QAbstractButton* AssetsTopBar::actionButton() const {
    return qobject_cast<QAbstractButton*>(m_action);
}

// ---- the section ----

AssetsHistorySection::AssetsHistorySection(std::shared_ptr<DashboardViewModel> dashboard,
                                           std::shared_ptr<HomeActions> actions, QWidget* parent)
    : AssetsHistorySection(std::move(dashboard), nullptr, std::move(actions), parent) {}

AssetsHistorySection::AssetsHistorySection(std::shared_ptr<DashboardViewModel> dashboard,
                                           std::shared_ptr<NFTViewModel> nftViewModel,
                                           std::shared_ptr<HomeActions> actions, QWidget* parent)
    : QWidget(parent), m_dashboard(std::move(dashboard)), m_nftViewModel(std::move(nftViewModel)),
      m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("assets_history_section"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    reloadTabs();
    if (const auto& balances = m_dashboard->services().balanceViewModel)
        m_balancesReaction = reactive::reaction([balances] { return balances->formattedBalances.get(); },
                                                [this](const auto&) { reloadTabs(); });
    m_mwebReaction =
        reactive::reaction([this] { return m_dashboard->mwebEnabled.get(); }, [this](bool) { reloadTabs(); });
}

AssetsHistorySection::~AssetsHistorySection() = default;

void AssetsHistorySection::reloadTabs() {
    DashboardViewModel& vm = *m_dashboard;
    const auto& balances = vm.services().balanceViewModel;
    const std::shared_ptr<WalletBase> wallet = reactive::untracked([&] { return vm.wallet.get(); });
    if (!wallet)
        return;
    const bool showAssets =
        balances && reactive::untracked([&] { return balances->isHomeScreenSettingsEnabled.get(); });
    std::vector<AssetsHistorySectionTab> tabs;
    for (AssetsHistoryTab kind : assetsHistoryTabsFor(showAssets, *wallet)) {
        AssetsHistorySectionTab tab{kind, QString(), std::nullopt};
        switch (kind) {
        case AssetsHistoryTab::assets:
            tab.title = S::current().assets();
            tab.actionButton = AssetsHistorySectionActionButton{
                S::current().tokens(), QStringLiteral("assets/new-ui/options_slider.svg"),
                [this, balances] { m_actions->pushRoute(this, QStringLiteral("/home_settings"), balances); }};
            break;
        case AssetsHistoryTab::history:
            tab.title = S::current().history();
            tab.actionButton = AssetsHistorySectionActionButton{
                QStringLiteral("See all"), QStringLiteral("assets/new-ui/arrow_right.svg"),
                [this] { openHistoryModal(); }};
            break;
        case AssetsHistoryTab::nfts:
            tab.title = S::current().nfts();
            break;
        }
        tabs.push_back(std::move(tab));
    }
    const bool countChanged = tabs.size() != m_tabs.size();
    bool kindsChanged = countChanged;
    for (std::size_t i = 0; !kindsChanged && i < tabs.size(); ++i)
        kindsChanged = tabs[i].kind != m_tabs[i].kind;
    m_tabs = std::move(tabs);
    if (countChanged)
        m_selected = 0;
    if (kindsChanged || !m_content)
        rebuild();
}

void AssetsHistorySection::selectTab(int index) {
    if (index < 0 || index >= int(m_tabs.size()) || index == m_selected)
        return;
    m_selected = index;
    rebuild();
}

void AssetsHistorySection::rebuild() {
    m_shortReaction = {};
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            discardWidget(w);
        delete item;
    }
    m_assetsBar = nullptr;
    m_historyBar = nullptr;
    const bool showAssets = std::any_of(m_tabs.begin(), m_tabs.end(),
                                        [](const auto& t) { return t.kind == AssetsHistoryTab::assets; });
    const bool showNfts = std::any_of(m_tabs.begin(), m_tabs.end(),
                                      [](const auto& t) { return t.kind == AssetsHistoryTab::nfts; });
    if (m_tabs.size() > 1) {
        m_assetsBar = new AssetsTopBar(
            m_tabs, m_selected, [this](int index) { selectTab(index); }, this);
        m_layout->addWidget(m_assetsBar);
    } else {
        m_historyBar = new HistoryTopBar([this] { openHistoryModal(); }, false, this);
        m_layout->addWidget(m_historyBar);
        m_shortReaction = reactive::autorun([this, bar = QPointer<HistoryTopBar>(m_historyBar)] {
            const bool empty = m_dashboard->itemsShort.get().empty();
            if (bar)
                bar->setEmpty(empty);
        });
    }
    switch (m_tabs[std::size_t(m_selected)].kind) {
    case AssetsHistoryTab::assets:
        m_content = new AssetsSection(m_dashboard, m_actions, this);
        break;
    case AssetsHistoryTab::history: {
        HistorySectionOptions options;
        options.shortList = true;
        options.roundFirstRow = showAssets || showNfts;
        options.openDetailsAsPage = false;
        m_content = new HistorySection(m_dashboard, m_actions, options, this);
        break;
    }
    case AssetsHistoryTab::nfts:
        // The NFT listing belongs to the detail pages; where they are not part of the window its place
        // stays empty.
        m_content = m_actions->buildPart(QStringLiteral("NFTListingPage"),
                                         m_nftViewModel ? std::any(m_nftViewModel) : std::any(), this);
        if (!m_content) {
            m_content = new QWidget(this);
            m_content->setObjectName(QStringLiteral("nft_listing_place"));
            m_content->setMinimumHeight(120);
        }
        break;
    }
    m_layout->addWidget(m_content);
}

void AssetsHistorySection::openHistoryModal() {
    const std::shared_ptr<DashboardViewModel> dashboard = m_dashboard;
    ModalSheet* sheet = openHistorySheet(this, dashboard, m_actions);
    if (!sheet)
        return;
    // Whatever the user chose inside, every filter is on again once the sheet is gone.
    connect(sheet, &QDialog::finished, sheet, [dashboard] { dashboard->changeAllFilterItems(true); });
}

} // namespace qv::newui
