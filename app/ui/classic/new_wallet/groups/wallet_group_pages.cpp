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

// A table text inside our markup: escaped, its line breaks kept.
QString plain(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QString bold(const QString& text) {
    return QStringLiteral("<b>") + plain(text) + QStringLiteral("</b>");
}

void setParagraph(QLabel* label, const QString& html) {
    label->setText(QStringLiteral("<div style=\"line-height: 150%\">") + html + QStringLiteral("</div>"));
}

// A centred paragraph at 16 points with line height 1.5; `html` is our own markup.
QLabel* paragraph(const QString& html, const char* key) {
    auto* label = new QLabel;
    setParagraph(label, html);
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

QVBoxLayout* WalletGroupTextPage::textColumn(QWidget* body, const QString& heroName, const char* key) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(16);
    const QString base = QStringLiteral("assets/new-ui/hero/") + heroName;
    const Hero pictures = hero(base + QStringLiteral("_light.svg"), base + QStringLiteral("_dark.svg"));
    column->addWidget(pictures.widget);
    m_themeAutorun = followTheme(m_themeStore, pictures);
    m_text = paragraph(QString(), key);
    column->addWidget(scrolling(m_text), 1);
    return column;
}

void WalletGroupTextPage::retranslate() {
    kit::BasePage::retranslate();
    if (m_text)
        setParagraph(m_text, html());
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
        textColumn(body, QStringLiteral("wallet_group_options"), "wallet_group_description_text");
    m_create = button(QString(), createNewSeedButtonKey(), false);
    m_create->setAction([this] { createWithNewPhrase(this, m_type); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_create, 400));
    m_choose = button(QString(), chooseGroupButtonKey(), true);
    m_choose->setAction([this] { pushFrom(this, QStringLiteral("/wallet_groups_display_page"), m_type); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_choose, 400));
    return body;
}

QString WalletGroupDescriptionPage::html() const {
    const S& s = S::current();
    const QChar blank = QLatin1Char(' ');
    return plain(s.wallet_group_description_one()) + blank + bold(s.wallet_group().toLower()) + blank +
           plain(s.wallet_group_description_two()) + blank + bold(s.choose_wallet_group()) + blank +
           plain(s.wallet_group_description_three()) + blank + bold(s.create_new_seed()) + blank +
           plain(s.wallet_group_description_four());
}

void WalletGroupDescriptionPage::retranslate() {
    WalletGroupTextPage::retranslate();
    if (!m_create)
        return;
    m_create->setText(S::current().create_new_seed());
    m_choose->setText(S::current().choose_wallet_group());
}

// ---- empty state ----

WalletGroupEmptyStateWidget::WalletGroupEmptyStateWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wallet_group_empty_state"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* picture = new kit::AssetImage(QStringLiteral("assets/images/corvane_wallet_new.png"), std::nullopt);
    picture->setFixedHeight(kHeroHeight);
    column->addWidget(picture);
    // Built inside the list's autorun, so a language change builds it again.
    const S& s = S::current();
    column->addWidget(paragraph(plain(s.wallet_group_empty_state_text_one()) + QLatin1Char(' ') +
                                    bold(s.create_new_seed()) + QLatin1Char(' ') +
                                    plain(s.wallet_group_empty_state_text_two()),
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
    m_next = new kit::LoadingPrimaryButton(QString(), kit::ColorRole::primary, kit::ColorRole::onPrimary);
    m_next->setObjectName(nextButtonKey());
    m_next->setAction([this] { onNextPressed(); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_next, 400));

    m_listAutorun = reactive::autorun([this] { rebuildList(); });
    m_buttonAutorun = reactive::autorun([this] {
        const bool empty = m_viewModel->hasNoFilteredWallet.get();
        const bool chosen = m_viewModel->selectedWalletGroup.get().has_value() ||
                            m_viewModel->selectedSingleWallet.get() != nullptr;
        m_next->setLabel(empty ? S::current().create_new_seed() : S::current().seed_language_next());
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
        options.title =
            group.groupName.value_or(S::current().wallet_group() + QLatin1Char(' ') + QString::number(i + 1));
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
        textColumn(body, QStringLiteral("wallet_group_confirmed"), "wallet_group_existing_seed_text");
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_verify = button(QString(), verifyButtonKey(), false);
    m_verify->setAction([this] { pushFrom(this, QStringLiteral("/pre_seed_page")); });
    m_open = button(QString(), openWalletButtonKey(), true);
    m_open->setAction([this] { popToFirstRoute(this); });
    row->addWidget(m_verify, 1);
    row->addWidget(m_open, 1);
    column->addLayout(row);
    return body;
}

QString WalletGroupExistingSeedDescriptionPage::html() const {
    const S& s = S::current();
    const QString blankLine = QStringLiteral("<br><br>");
    return plain(s.wallet_group_description_existing_seed()) + blankLine +
           plain(s.wallet_group_description_open_wallet()) + blankLine +
           plain(s.wallet_group_description_view_seed()) + QStringLiteral("<br>") + bold(s.seed_display_path());
}

void WalletGroupExistingSeedDescriptionPage::retranslate() {
    WalletGroupTextPage::retranslate();
    if (!m_verify)
        return;
    m_verify->setText(S::current().verify_phrase());
    m_open->setText(S::current().open_wallet());
}

} // namespace qv
