#include "ui/classic/wallet_keys/wallet_keys_page.h"

#include "app_core/exception_handler.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/details/fullscreen_qr_page.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/info_boxes.h"
#include "ui/classic/kit/standard_tiles.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString kOffsetNote =
    QStringLiteral("These 25 words restore this wallet only together with its passphrase, entered as their "
                   "seed offset. Without it they restore another wallet.");

// A key row's title as shown: the view model names rows by their English titles, the table gives the
// shown text where it has the key (the others, such as "WIF" and "xPub", are the same in every language).
QString shownKeyTitle(const QString& title) {
    const S& s = S::current();
    const std::pair<const char*, QString (S::*)() const> keyed[] = {
        {"Private key", &S::private_key},
        {"Public key", &S::public_key},
        {"Primary Address", &S::primary_address},
        {"Spend key (public)", &S::spend_key_public},
        {"Spend key (private)", &S::spend_key_private},
        {"View key (public)", &S::view_key_public},
        {"View key (private)", &S::view_key_private},
    };
    for (const auto& [english, text] : keyed)
        if (title == QLatin1String(english))
            return (s.*text)();
    return title;
}

const char* const kKeyTitleProperty = "qv_key_title";

QScrollArea* plainScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

QLabel* fadedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyMedium));
    QPalette palette = label->palette();
    QColor faded = kit::ThemeX::color(kit::ColorRole::onSurface);
    faded.setAlphaF(0.5);
    palette.setColor(QPalette::WindowText, faded);
    label->setPalette(palette);
    return label;
}

QPushButton* iconButton(const QString& name, const QIcon& icon, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(14, 14));
    button->setFlat(true);
    button->setFixedSize(28, 28);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QIcon eyeIcon(bool crossed) {
    return QIcon::fromTheme(crossed ? QStringLiteral("view-hidden") : QStringLiteral("view-visible"));
}

// The words numbered in three columns, read across.
QWidget* seedGrid(const QStringList& words, QWidget* parent) {
    auto* grid = new QWidget(parent);
    grid->setObjectName(QStringLiteral("wallet_keys_page_seed_grid"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    for (int i = 0; i < words.size(); ++i) {
        auto* cell = new QLabel(QStringLiteral("%1. %2").arg(i + 1).arg(words[i]), grid);
        cell->setObjectName(QStringLiteral("wallet_keys_page_seed_word"));
        cell->setAlignment(Qt::AlignCenter);
        cell->setMinimumHeight(36);
        cell->setStyleSheet(QStringLiteral("border-radius: 10px; background: %1;")
                                .arg(kit::ThemeX::color(kit::ColorRole::surfaceContainer).name()));
        layout->addWidget(cell, i / 3, i % 3);
    }
    return grid;
}

QFrame* panel(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: 12px; background: %2; }")
                             .arg(QStringLiteral("wallet_keys_panel"),
                                  kit::ThemeX::color(kit::ColorRole::surfaceContainer).name()));
    frame->setObjectName(QStringLiteral("wallet_keys_panel"));
    return frame;
}

} // namespace

WalletKeysPage::WalletKeysPage(std::shared_ptr<WalletKeysViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("wallet_keys_page"));
    setRoute(true, false);
    setOnClose([this] { popPageOf(this); });
}

QString WalletKeysPage::title() const {
    return reactive::untracked([&] { return m_viewModel->_title.get(); });
}

void WalletKeysPage::retranslate() {
    kit::BasePage::retranslate();
    for (std::size_t i = 0; i < m_tabs.size() && i < m_tabTexts.size(); ++i)
        m_tabs[i]->setText((S::current().*m_tabTexts[i])());
    if (m_warning)
        m_warning->contentLabel()->setText(S::current().do_not_share_warning_text().toUpper());
    const std::pair<QString, QString> titles[] = {
        {QStringLiteral("wallet_keys_page_height_title"), S::current().block_height()},
        {QStringLiteral("wallet_keys_page_passphrase_title"), S::current().passphrase_raw()},
    };
    for (const auto& [name, text] : titles)
        for (QLabel* label : findChildren<QLabel*>(name))
            label->setText(text);
    for (auto* button : findChildren<kit::PrimaryButton*>(QStringLiteral("wallet_keys_page_copy_seeds_button_key")))
        button->setText(S::current().copy());
    for (auto* box : findChildren<kit::TextInfoBox*>()) {
        const QVariant title = box->property(kKeyTitleProperty);
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("text_info_box_title")); label && title.isValid())
            label->setText(shownKeyTitle(title.toString()));
    }
}

QStringList WalletKeysPage::tabLabels() const {
    QStringList labels;
    for (QPushButton* tab : m_tabs)
        labels << tab->text();
    return labels;
}

QWidget* WalletKeysPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(16);
    auto* warning =
        new kit::WarningBox(S::current().do_not_share_warning_text().toUpper(),
                            true, true, {}, body);
    warning->setObjectName(QStringLiteral("wallet_keys_page_share_warning_text_key"));
    m_warning = warning;
    column->addWidget(warning);
    column->addWidget(buildTabs(body), 1);
    return body;
}

QWidget* WalletKeysPage::buildTabs(QWidget* parent) {
    const WalletKeysViewModel& vm = *m_viewModel;
    // Fixed once: the tabs do not come and go while the page is shown.
    m_hasSeeds = vm.legacySeedSplit().size() > 10 || vm.seedSplit().size() > 10;
    const bool showKeyTab = reactive::untracked([&] { return !m_viewModel->items.empty(); });
    const bool showSilentPaymentsTab =
        vm.isBitcoin() && reactive::untracked([&] { return !m_viewModel->silentPaymentsItems.empty(); });
    const bool showLegacySeedTab = !vm.legacySeedSplit().isEmpty();
    m_isLegacySeedOnly = vm.isLegacySeedOnly();

    auto* area = new QWidget(parent);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    QScrollArea* barScroll = plainScrollArea(area);
    barScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    barScroll->setFixedHeight(44);
    auto* bar = new QWidget(barScroll);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barScroll->setWidget(bar);
    column->addWidget(barScroll);
    m_views = new QStackedWidget(area);
    column->addWidget(m_views, 1);

    auto* group = new QButtonGroup(area);
    const auto addTab = [&](QString (S::*label)() const, const QString& key, QWidget* view) {
        auto* tab = new QPushButton((S::current().*label)(), bar);
        m_tabTexts.push_back(label);
        tab->setObjectName(key);
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setCursor(Qt::PointingHandCursor);
        group->addButton(tab);
        barRow->addWidget(tab);
        const int index = m_views->addWidget(view);
        connect(tab, &QPushButton::clicked, this, [this, index] { selectTab(index); });
        m_tabs.push_back(tab);
    };
    if (m_hasSeeds)
        addTab(&S::widgets_seed, QStringLiteral("wallet_keys_page_seed"),
               buildSeedView(false, m_views));
    if (showKeyTab)
        addTab(&S::keys, QStringLiteral("wallet_keys_page_keys"),
               buildRows(m_viewModel->items, m_views));
    if (showSilentPaymentsTab)
        addTab(&S::silent_payments, QStringLiteral("wallet_keys_silent_payments_keys"),
               buildRows(m_viewModel->silentPaymentsItems, m_views));
    if (showLegacySeedTab)
        addTab(&S::legacy, QStringLiteral("wallet_keys_page_seed_legacy"),
               buildSeedView(true, m_views));
    barRow->addStretch();
    if (!m_tabs.empty())
        selectTab(0);
    return area;
}

void WalletKeysPage::selectTab(int index) {
    m_views->setCurrentIndex(index);
    m_tabs[static_cast<size_t>(index)]->setChecked(true);
}

QWidget* WalletKeysPage::buildRows(reactive::ObservableList<WalletKeysViewModel::StandartListItem>& list,
                                   QWidget* parent) {
    QScrollArea* scroll = plainScrollArea(parent);
    auto* content = new QWidget(scroll);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 20);
    rows->setSpacing(20);
    rows->addStretch();
    scroll->setWidget(content);
    // The rows follow the list; the values are never copied anywhere but into their boxes.
    m_autoruns.push_back(reactive::autorun([this, &list, content, rows] {
        const std::vector<WalletKeysViewModel::StandartListItem> items = list.values();
        while (rows->count() > 1) {
            QLayoutItem* old = rows->takeAt(0);
            delete old->widget();
            delete old;
        }
        int at = 0;
        for (const WalletKeysViewModel::StandartListItem& item : items) {
            auto* box = new kit::TextInfoBox(
                shownKeyTitle(item.title), item.value,
                [this, title = item.title, value = item.value](QWidget*) { copy(shownKeyTitle(title), value); },
                content);
            box->setProperty(kKeyTitleProperty, item.title);
            if (item.key)
                box->setObjectName(*item.key);
            rows->insertWidget(at++, box);
        }
    }));
    return scroll;
}

QWidget* WalletKeysPage::buildSeedView(bool legacy, QWidget* parent) {
    QScrollArea* scroll = plainScrollArea(parent);
    auto* view = new QWidget(scroll);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_isLegacySeedOnly || legacy || m_viewModel->shouldShowHeightBox()) {
        column->addWidget(buildHeightBox(view));
        column->addSpacing(20);
    }
    if (!m_viewModel->passphrase().isEmpty()) {
        column->addWidget(buildPassphraseBox(view));
        column->addSpacing(20);
    }
    // Without the offset these words restore another wallet: the user is told before writing them down.
    if ((legacy || m_isLegacySeedOnly) && m_viewModel->twentyFiveWordsNeedTheOffset()) {
        auto* note = new QLabel(kOffsetNote, view);
        note->setObjectName(QStringLiteral("wallet_keys_page_seed_offset_note"));
        note->setWordWrap(true);
        note->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyMedium));
        column->addWidget(note);
        column->addSpacing(20);
    }
    column->addWidget(seedGrid(legacy ? m_viewModel->legacySeedSplit() : m_viewModel->seedSplit(), view));
    column->addSpacing(10);
    if (m_hasSeeds) {
        auto* buttons = new QHBoxLayout;
        auto* copyButton = new kit::PrimaryButton(S::current().copy(), kit::ColorRole::surfaceContainer,
                                                  kit::ColorRole::onSurface, view);
        copyButton->setObjectName(QStringLiteral("wallet_keys_page_copy_seeds_button_key"));
        copyButton->setAction([this, legacy] {
            copy(S::current().wallet_seed().toLower(), legacy ? m_viewModel->legacySeed() : m_viewModel->seed());
        });
        auto* qrButton = new kit::PrimaryButton(QStringLiteral("Show QR"), kit::ColorRole::primary,
                                                kit::ColorRole::onPrimary, view);
        qrButton->setObjectName(QStringLiteral("wallet_keys_page_show_qr_seeds_button_key"));
        // The legacy tab shows the same code: it carries the phrase, never its legacy form.
        qrButton->setAction([this] { ExceptionHandler::runGuarded(showQr()); });
        buttons->addWidget(copyButton, 1);
        buttons->addWidget(qrButton, 1);
        column->addLayout(buttons);
    }
    column->addStretch();
    scroll->setWidget(view);
    return scroll;
}

QWidget* WalletKeysPage::buildHeightBox(QWidget* parent) {
    QFrame* box = panel(parent);
    box->setObjectName(QStringLiteral("wallet_keys_page_height_box"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    QLabel* heightTitle = fadedLabel(S::current().block_height(), box);
    heightTitle->setObjectName(QStringLiteral("wallet_keys_page_height_title"));
    row->addWidget(heightTitle);
    auto* value = new QLabel(S::current().fetching(), box);
    value->setObjectName(QStringLiteral("wallet_keys_page_height_value"));
    row->addWidget(value, 1);
    QPushButton* copyButton = iconButton(QStringLiteral("wallet_keys_page_height_copy"),
                                         kit::copyIcon(kit::ThemeX::color(kit::ColorRole::onSurface)), box);
    copyButton->hide();
    connect(copyButton, &QPushButton::clicked, this, [this, value] { copy(S::current().block_height(), value->text()); });
    row->addWidget(copyButton);
    ExceptionHandler::runGuarded(fetchHeight(value, copyButton));
    return box;
}

QCoro::Task<> WalletKeysPage::fetchHeight(QPointer<QLabel> value, QPointer<QPushButton> copyButton) {
    const std::shared_ptr<WalletKeysViewModel> viewModel = m_viewModel;
    const std::optional<QString> height = co_await viewModel->restoreHeight();
    if (!value || !copyButton)
        co_return;
    value->setText(height && !height->isEmpty() ? *height : QStringLiteral("---"));
    copyButton->setVisible(height && !height->isEmpty());
}

QWidget* WalletKeysPage::buildPassphraseBox(QWidget* parent) {
    QFrame* box = panel(parent);
    box->setObjectName(QStringLiteral("wallet_keys_page_passphrase_box"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    QLabel* passphraseTitle = fadedLabel(S::current().passphrase_raw(), box);
    passphraseTitle->setObjectName(QStringLiteral("wallet_keys_page_passphrase_title"));
    row->addWidget(passphraseTitle);
    auto* value = new QLabel(box);
    value->setObjectName(QStringLiteral("wallet_keys_page_passphrase_value"));
    value->setTextInteractionFlags(Qt::NoTextInteraction);
    row->addWidget(value, 1);
    QPushButton* eye = iconButton(QStringLiteral("wallet_keys_page_passphrase_eye"), QIcon(), box);
    connect(eye, &QPushButton::clicked, this, [this] {
        reactive::runInAction(
            [&] { m_viewModel->obscurePassphrase.set(!m_viewModel->obscurePassphrase.get()); });
    });
    row->addWidget(eye);
    m_autoruns.push_back(reactive::autorun([this, value, eye] {
        const bool obscure = m_viewModel->obscurePassphrase.get();
        value->setText(obscure ? QStringLiteral("*****") : m_viewModel->passphrase());
        eye->setIcon(eyeIcon(obscure));
        eye->setAccessibleName(obscure ? QStringLiteral("Show passphrase")
                                       : QStringLiteral("Hide passphrase"));
    }));
    return box;
}

void WalletKeysPage::copy(const QString& label, const QString& value) {
    kit::ClipboardUtil::setSensitiveDataToClipboard(value);
    kit::showBar(this, S::current().copied_key_to_clipboard(label));
}

QCoro::Task<> WalletKeysPage::showQr() {
    const QPointer<WalletKeysPage> self(this);
    const std::shared_ptr<WalletKeysViewModel> viewModel = m_viewModel;
    const QString uri = co_await viewModel->getUrl();
    if (self)
        pushFrom(self, QStringLiteral("/fullscreen_qr"), QrViewData{uri, -1});
}

} // namespace qv
