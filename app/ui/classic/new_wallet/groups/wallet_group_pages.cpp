#include "ui/classic/new_wallet/groups/wallet_group_pages.h"

#include "app_core/exception_handler.h"
#include "core/crypto_currency.h"
#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/seed/seed_flow.h"
#include "ui/classic/wallet_tiles/grouped_wallet_expansion_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kHeroHeight = 200;

// A centred paragraph at 16 points with line height 1.5; `html` is our own fixed markup.
QLabel* paragraph(const QString& html, const char* key) {
    auto* label =
        new QLabel(QStringLiteral("<div style=\"line-height: 150%\">") + html + QStringLiteral("</div>"));
    label->setObjectName(QString::fromLatin1(key));
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("textSize", QStringLiteral("16"));
    return label;
}

QScrollArea* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    return scroll;
}

// The light and the dark picture; the theme shows one of them.
struct Hero {
    QWidget* widget;
    kit::AssetImage* light;
    kit::AssetImage* dark;
};

Hero hero(const QString& lightPath, const QString& darkPath) {
    auto* box = new QWidget;
    box->setFixedHeight(kHeroHeight);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* light = new kit::AssetImage(lightPath, std::nullopt);
    auto* dark = new kit::AssetImage(darkPath, std::nullopt);
    light->setObjectName(QStringLiteral("hero_light"));
    dark->setObjectName(QStringLiteral("hero_dark"));
    layout->addWidget(light);
    layout->addWidget(dark);
    return {box, light, dark};
}

reactive::Disposer followTheme(const std::shared_ptr<ThemeStore>& themeStore, Hero pictures) {
    return reactive::autorun([themeStore, pictures] {
        const bool light = !themeStore || themeStore->currentTheme.get().isLight();
        pictures.light->setVisible(light);
        pictures.dark->setVisible(!light);
    });
}

kit::PrimaryButton* button(const QString& text, const QString& key, bool primary) {
    auto* b =
        new kit::PrimaryButton(text, primary ? kit::ColorRole::primary : kit::ColorRole::surfaceContainer,
                               primary ? kit::ColorRole::onPrimary : kit::ColorRole::onSurface);
    b->setObjectName(key);
    return b;
}

void createWithNewPhrase(QWidget* context, WalletType type) {
    pushFrom(context, QStringLiteral("/new_wallet"), NewWalletArguments{type, std::nullopt, false});
}

QWidget* walletIcon(WalletType type) {
    const CryptoCurrency::Ptr currency = walletTypeToCryptoCurrency(type);
    auto* icon =
        new kit::AssetImage(currency ? currency->iconPath().value_or(QString()) : QString(), std::nullopt);
    icon->setFixedSize(32, 32);
    return icon;
}

} // namespace

// ---- text pages ----

WalletGroupTextPage::WalletGroupTextPage(std::shared_ptr<ThemeStore> themeStore, const QString& objectName,
                                         QWidget* parent)
    : kit::BasePage(parent), m_themeStore(std::move(themeStore)) {
    setObjectName(objectName);
}

QWidget* WalletGroupTextPage::rootWrapper(QWidget* page) {
    return new kit::GradientBackground(page);
}

QVBoxLayout* WalletGroupTextPage::textColumn(QWidget* body, const QString& heroName, const QString& html,
                                             const char* key) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(16);
    const QString base = QStringLiteral("assets/new-ui/hero/") + heroName;
    const Hero pictures = hero(base + QStringLiteral("_light.svg"), base + QStringLiteral("_dark.svg"));
    column->addWidget(pictures.widget);
    m_themeAutorun = followTheme(m_themeStore, pictures);
    column->addWidget(scrolling(paragraph(html, key)), 1);
    return column;
}

// ---- description ----

WalletGroupDescriptionPage::WalletGroupDescriptionPage(WalletType type,
                                                       std::shared_ptr<ThemeStore> themeStore,
                                                       QWidget* parent)
    : WalletGroupTextPage(std::move(themeStore), QStringLiteral("wallet_group_description_page"), parent),
      m_type(type) {}

QWidget* WalletGroupDescriptionPage::body() {
    auto* body = new QWidget;
    QVBoxLayout* column =
        textColumn(body, QStringLiteral("wallet_group_options"),
                   QStringLiteral("In Corvane Wallet, you can create a <b>wallet group</b> by selecting an "
                                  "existing wallet to share a recovery phrase with. Each wallet group can "
                                  "contain a single wallet of each currency type.<br><br>You can select "
                                  "<b>Choose Wallet Group</b> to see the available wallets and/or wallet "
                                  "groups screen. Or choose <b>Create New Recovery Phrase</b> to create a "
                                  "wallet with an entirely new recovery phrase."),
                   "wallet_group_description_text");
    auto* create = button(QStringLiteral("Create New Recovery Phrase"), createNewSeedButtonKey(), false);
    create->setAction([this] { createWithNewPhrase(this, m_type); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(create, 400));
    auto* choose = button(QStringLiteral("Choose Wallet Group"), chooseGroupButtonKey(), true);
    choose->setAction([this] { pushFrom(this, QStringLiteral("/wallet_groups_display_page"), m_type); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(choose, 400));
    return body;
}

// ---- empty state ----

WalletGroupEmptyStateWidget::WalletGroupEmptyStateWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wallet_group_empty_state"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* picture = new kit::AssetImage(QStringLiteral("assets/images/corvane_wallet_new.png"), std::nullopt);
    picture->setFixedHeight(kHeroHeight);
    column->addWidget(picture);
    column->addWidget(
        paragraph(QStringLiteral("Looks like you don't have any compatible wallet groups!<br><br>Tap "
                                 "<b>Create New Recovery Phrase</b> below to make a new one."),
                  "wallet_group_empty_state_text"));
}

// ---- groups display ----

WalletGroupsDisplayBody::WalletGroupsDisplayBody(std::shared_ptr<WalletGroupsDisplayViewModel> viewModel,
                                                 WalletType type, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_type(type), m_list(new QWidget),
      m_listLayout(new QVBoxLayout(m_list)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(16);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(12);
    auto* listBox = new QWidget;
    auto* listColumn = new QVBoxLayout(listBox);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(m_list);
    listColumn->addStretch();
    column->addWidget(scrolling(listBox), 1);
    m_next = new kit::LoadingPrimaryButton(QStringLiteral("Next"), kit::ColorRole::primary,
                                           kit::ColorRole::onPrimary);
    m_next->setObjectName(nextButtonKey());
    m_next->setAction([this] { onNextPressed(); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_next, 400));

    m_listAutorun = reactive::autorun([this] { rebuildList(); });
    m_buttonAutorun = reactive::autorun([this] {
        const bool empty = m_viewModel->hasNoFilteredWallet.get();
        const bool chosen = m_viewModel->selectedWalletGroup.get().has_value() ||
                            m_viewModel->selectedSingleWallet.get() != nullptr;
        m_next->setLabel(empty ? QStringLiteral("Create New Recovery Phrase") : QStringLiteral("Next"));
        m_next->setDisabledState(!empty && !chosen);
        m_next->setLoading(m_viewModel->isFetchingMnemonic.get());
    });
}

void WalletGroupsDisplayBody::rebuildList() {
    // Tiles are replaced on every change; the tapped one may still be in its handler, so it goes later.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_viewModel->hasNoFilteredWallet.get())
        m_listLayout->addWidget(new WalletGroupEmptyStateWidget);

    const std::optional<WalletGroup> chosenGroup = m_viewModel->selectedWalletGroup.get();
    const std::shared_ptr<WalletInfo> chosenSingle = m_viewModel->selectedSingleWallet.get();
    const std::vector<WalletGroup> groups = m_viewModel->multiWalletGroups.values();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const WalletGroup& group = groups[i];
        std::vector<WalletListItem> children;
        for (const std::shared_ptr<WalletInfo>& record : group.wallets)
            children.push_back(m_viewModel->convertWalletInfoToWalletListItem(*record));
        auto* icon =
            new kit::AssetImage(QStringLiteral("assets/icons/wallet_outline.svg"), kit::ColorRole::onSurface);
        icon->setFixedSize(28, 28);
        const std::weak_ptr<WalletGroupsDisplayViewModel> weak = m_viewModel;
        const auto choose = [weak, group] {
            if (auto vm = weak.lock())
                vm->selectWalletGroup(group);
        };
        GroupedWalletExpansionTile::Options options;
        options.isSelected = chosenGroup && chosenGroup->groupKey == group.groupKey;
        options.leadingWidget = icon;
        options.title = group.groupName.value_or(QStringLiteral("Wallet Group %1").arg(i + 1));
        options.tileKey = groupTileKey(int(i));
        options.onTitleTapped = choose;
        options.childWallets = std::move(children);
        options.onChildItemTapped = [choose](const WalletListItem&) { choose(); };
        m_listLayout->addWidget(new GroupedWalletExpansionTile(std::move(options)));
    }
    const std::vector<std::shared_ptr<WalletInfo>> singles = m_viewModel->singleWalletsList.values();
    for (std::size_t i = 0; i < singles.size(); ++i) {
        const std::shared_ptr<WalletInfo>& record = singles[i];
        const std::weak_ptr<WalletGroupsDisplayViewModel> weak = m_viewModel;
        GroupedWalletExpansionTile::Options options;
        options.isSelected = chosenSingle == record;
        options.leadingWidget = walletIcon(record->type);
        options.title = record->name;
        options.tileKey = singleTileKey(int(i));
        options.onTitleTapped = [weak, record] {
            if (auto vm = weak.lock())
                vm->selectSingleWallet(record);
        };
        m_listLayout->addWidget(new GroupedWalletExpansionTile(std::move(options)));
    }
}

void WalletGroupsDisplayBody::onNextPressed() {
    if (m_viewModel->hasNoFilteredWallet.get()) {
        createWithNewPhrase(this, m_type);
        return;
    }
    if (m_viewModel->isFetchingMnemonic.get())
        return;
    ExceptionHandler::runGuarded(createInsideGroup());
}

QCoro::Task<> WalletGroupsDisplayBody::createInsideGroup() {
    const QPointer<WalletGroupsDisplayBody> self(this);
    const std::shared_ptr<WalletGroupsDisplayViewModel> viewModel = m_viewModel;
    const WalletType type = m_type;
    const std::optional<QString> phrase = co_await viewModel->getSelectedWalletMnemonic();
    // Left while the phrase was read: go nowhere.
    if (!self || !isOnTopPage(self))
        co_return;
    // Without a phrase the new-wallet page decides what follows.
    pushFrom(self, QStringLiteral("/new_wallet"), NewWalletArguments{type, phrase, true});
}

WalletGroupsDisplayPage::WalletGroupsDisplayPage(std::shared_ptr<WalletGroupsDisplayViewModel> viewModel,
                                                 WalletType type, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_type(type) {
    setObjectName(QStringLiteral("wallet_groups_display_page"));
}

QWidget* WalletGroupsDisplayPage::body() {
    return new WalletGroupsDisplayBody(m_viewModel, m_type);
}

// ---- existing seed ----

WalletGroupExistingSeedDescriptionPage::WalletGroupExistingSeedDescriptionPage(
    std::shared_ptr<ThemeStore> themeStore, QWidget* parent)
    : WalletGroupTextPage(std::move(themeStore),
                          QStringLiteral("wallet_group_existing_seed_description_page"), parent) {}

QWidget* WalletGroupExistingSeedDescriptionPage::body() {
    auto* body = new QWidget;
    QVBoxLayout* column =
        textColumn(body, QStringLiteral("wallet_group_confirmed"),
                   QStringLiteral("You’ve chosen to use an existing Recovery Phrase for this wallet. You "
                                  "may verify it again if you need to confirm or write it down.<br><br>"
                                  "Otherwise, you can continue to open the wallet<br><br>You can always "
                                  "view this Recovery Phrase again under<br><b>Settings → Wallet settings "
                                  "→ Recovery &amp; Keys</b>"),
                   "wallet_group_existing_seed_text");
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* verify = button(QStringLiteral("Verify Phrase"), verifyButtonKey(), false);
    verify->setAction([this] { pushFrom(this, QStringLiteral("/pre_seed_page")); });
    auto* open = button(QStringLiteral("Open Wallet"), openWalletButtonKey(), true);
    open->setAction([this] { popToFirstRoute(this); });
    row->addWidget(verify, 1);
    row->addWidget(open, 1);
    column->addLayout(row);
    return body;
}

} // namespace qv
