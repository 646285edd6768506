#include "ui/new/swap/swap_options_pages.h"

#include "l10n/texts.h"
#include "settings/fiat_currency.h"
#include "settings/trocador_providers_view_model.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/pickers/fiat_currency_picker_sheet.h"
#include "ui/new/receive/coin_control_page.h"
#include "ui/new/swap/swap_address_modals.h"
#include "ui/new/swap/swap_components.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

namespace {

QFrame* rowFrame(const QString& id, QWidget* parent) {
    auto* frame = new TapFrame({}, parent);
    frame->setObjectName(QStringLiteral("swap_row_") +
                         QString(id).replace(QLatin1Char(' '), QLatin1Char('_')));
    styleCard(frame, themeColor(ColorRole::surfaceContainer), 14);
    frame->setMinimumHeight(52);
    return frame;
}

QLabel* rowTitle(const QString& text, QWidget* parent, const QString& name = {}) {
    return kitLabel(text, 15, QFont::DemiBold, themeColor(ColorRole::onSurface), name, parent);
}

QLabel* sectionTitle(const QString& text, QWidget* parent, const QString& name = {}) {
    auto* l = kitLabel(text, 13, QFont::DemiBold, themeColor(ColorRole::onSurfaceVariant), name, parent);
    l->setContentsMargins(4, 10, 0, 2);
    return l;
}

// A row with a title, an optional value and a forward arrow; a tap runs `action`.
TapFrame* arrowRow(const QString& id, const QString& title, const QString& value,
                   std::function<void()> action, QWidget* parent) {
    auto* frame = static_cast<TapFrame*>(rowFrame(id, parent));
    frame->setOnTap(std::move(action));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 10, 14, 10);
    row->addWidget(rowTitle(title, frame, frame->objectName() + QStringLiteral("_title")), 1);
    if (!value.isEmpty()) {
        row->addWidget(kitLabel(value, 14, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                                frame->objectName() + QStringLiteral("_value"), frame));
    }
    row->addWidget(kitLabel(QStringLiteral("›"), 20, QFont::Bold, themeColor(ColorRole::onSurfaceVariant),
                            QString(), frame));
    return frame;
}

QCheckBox* checkFor(const QString& name, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

QWidget* scrolled(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows inside take the focus, not the area.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    return area;
}

// The labels named here take their texts from the table again, as do the top bar's title and back
// label: a language change reaches a page that is open.
void setTexts(QWidget* page, const QString& title,
              std::initializer_list<std::pair<const char*, QString>> texts) {
    if (auto* bar = page->findChild<ModalTopBar*>(QStringLiteral("swap_page_top_bar"))) {
        bar->setTitle(title);
        if (QWidget* back = bar->leadingSlot())
            back->setAccessibleName(S::current().seed_alert_back());
    }
    for (const auto& [name, text] : texts)
        if (auto* label = page->findChild<QLabel*>(QLatin1String(name)))
            label->setText(text);
}

bool contains(const std::vector<ExchangeProviderPtr>& list, const ExchangeProviderPtr& p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

} // namespace

void SheetFiatCurrencyPicker::pick(const FiatCurrency* current,
                                   std::function<void(const FiatCurrency*)> chosen) {
    if (!m_context)
        return;
    FiatPickerArgs args;
    args.selectedFiat = current;
    args.onSelected = [chosen = std::move(chosen)](const FiatCurrency& fiat) { chosen(&fiat); };
    FiatCurrencyPickerSheet::show(m_context, std::move(args));
}

QWidget* swapPageTopBar(const QString& title, std::function<void()> back, QWidget* parent) {
    ModalTopBarOptions options;
    options.leadingIcon = KitIcon::backIos();
    options.leadingSemanticLabel = S::current().seed_alert_back();
    options.onLeadingPressed = std::move(back);
    auto* bar = new ModalTopBar(title, options, parent);
    bar->setObjectName(QStringLiteral("swap_page_top_bar"));
    return bar;
}

SwapOptionsPage::SwapOptionsPage(std::shared_ptr<ExchangeViewModelInterface> viewModel,
                                 SwapPagesContext context, std::function<void()> back, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("swap_options_page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(swapPageTopBar(S::current().configure(), back, this));
    auto* content = new QWidget(this);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(18, 0, 18, 18);
    list->setSpacing(8);
    auto& vm = *m_viewModel;
    list->addWidget(kitLabel(S::current().current_swap(), 15, QFont::DemiBold,
                             themeColor(ColorRole::onSurface), QStringLiteral("swap_options_current_swap"),
                             content));
    auto* pair = kitLabel(QString(), 15, QFont::DemiBold, themeColor(ColorRole::primary),
                          QStringLiteral("swap_options_pair"), content);
    list->addWidget(pair);

    auto* fixed = rowFrame(QStringLiteral("fixed rate"), content);
    auto* fixedRow = new QHBoxLayout(fixed);
    fixedRow->setContentsMargins(14, 10, 14, 10);
    fixedRow->addWidget(
        rowTitle(S::current().fixed_rate(), fixed, QStringLiteral("swap_row_fixed_rate_title")), 1);
    auto* fixedSwitch = checkFor(QStringLiteral("swap_fixed_rate_switch"), vm.isFixedRateMode.get(), fixed);
    fixedRow->addWidget(fixedSwitch);
    connect(fixedSwitch, &QCheckBox::toggled, this, [this](bool on) {
        reactive::runInAction([&] {
            if (on)
                m_viewModel->enableFixedRateMode();
            else
                m_viewModel->isFixedRateMode.set(false);
        });
    });
    static_cast<TapFrame*>(fixed)->setOnTap([fixedSwitch] { fixedSwitch->toggle(); });
    list->addWidget(fixed);
    list->addWidget(arrowRow(
        QStringLiteral("refund"), S::current().set_refund_address(), QString(),
        [this] {
            openRefundAddressModal(this, m_viewModel->depositCurrency.get(), false,
                                   [vm = m_viewModel](std::optional<QString> text) {
                                       if (text)
                                           reactive::runInAction([&] { vm->depositAddress.set(*text); });
                                   });
        },
        content));
    list->addWidget(sectionTitle(S::current().general(), content, QStringLiteral("swap_options_general")));
    list->addWidget(arrowRow(
        QStringLiteral("providers"), S::current().swap_providers(), QString(),
        [this, context] {
            if (context.pushPage)
                context.pushPage(new ProviderOptionsPage(m_viewModel, context, context.popPage), {});
        },
        content));
    list->addWidget(arrowRow(
        QStringLiteral("coin control"), S::current().coin_control_settings(), QString(),
        [this, context] {
            const auto coins = m_viewModel->unspentCoinsListViewModel();
            if (context.pushPage && coins)
                context.pushPage(new NewCoinControlPage(coins, true), {});
        },
        content));
    auto* fiat = arrowRow(
        QStringLiteral("curr"), S::current().change_fiat_currency(),
        vm.fiatCurrency() ? vm.fiatCurrency()->title() : QString(),
        [this, context] {
            auto picker =
                context.fiatPicker ? context.fiatPicker : std::make_shared<SheetFiatCurrencyPicker>(this);
            m_viewModel->showFiatCurrencyPicker(*picker);
        },
        content);
    list->addWidget(fiat);
    list->addStretch(1);
    column->addWidget(scrolled(content, this), 1);
    m_reactions.push_back(reactive::autorun([this, pair, fixedSwitch] {
        const auto d = m_viewModel->depositCurrency.get();
        const auto r = m_viewModel->receiveCurrency.get();
        pair->setText((d ? d->title() : QString()) + QStringLiteral(" → ") + (r ? r->title() : QString()));
        const QSignalBlocker block(fixedSwitch);
        fixedSwitch->setChecked(m_viewModel->isFixedRateMode.get());
    }));
}

void SwapOptionsPage::retranslate() {
    const S& s = S::current();
    setTexts(this, s.configure(),
             {{"swap_options_current_swap", s.current_swap()},
              {"swap_row_fixed_rate_title", s.fixed_rate()},
              {"swap_row_refund_title", s.set_refund_address()},
              {"swap_options_general", s.general()},
              {"swap_row_providers_title", s.swap_providers()},
              {"swap_row_coin_control_title", s.coin_control_settings()},
              {"swap_row_curr_title", s.change_fiat_currency()}});
}

void SwapOptionsPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

ProviderOptionsPage::ProviderOptionsPage(std::shared_ptr<ExchangeViewModelInterface> viewModel,
                                         SwapPagesContext context, std::function<void()> back,
                                         QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_context(std::move(context)) {
    setObjectName(QStringLiteral("provider_options_page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(swapPageTopBar(S::current().swap_providers(), back, this));
    m_lists = new QWidget(this);
    new QVBoxLayout(m_lists);
    column->addWidget(scrolled(m_lists, this), 1);
    m_reactions.push_back(reactive::autorun([this] {
        // Read for the dependencies; the rows are rebuilt after the run.
        (void)m_viewModel->selectedProviders.get();
        (void)m_viewModel->providerList.get();
        (void)m_viewModel->forceDecentralizedExchanges.get();
        reactive::untracked([&] { rebuild(); });
    }));
}

void ProviderOptionsPage::rebuild() {
    auto* list = static_cast<QVBoxLayout*>(m_lists->layout());
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    list->setContentsMargins(18, 0, 18, 18);
    list->setSpacing(8);
    auto& vm = *m_viewModel;
    const bool force = vm.forceDecentralizedExchanges.get();
    list->addWidget(arrowRow(
        QStringLiteral("pref"), S::current().preference(),
        force ? S::current().decentralized_only() : S::current().best_rate(),
        [this] { reactive::runInAction([&] { m_viewModel->toggleForceDecentralizedExchanges(); }); },
        m_lists));
    const auto selected = vm.selectedProviders.get();
    for (const bool centralized : {false, true}) {
        auto* head = new QWidget(m_lists);
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(4, 10, 0, 2);
        headRow->addWidget(kitLabel(centralized ? S::current().centralized() : S::current().decentralized(),
                                    13, QFont::DemiBold, themeColor(ColorRole::onSurfaceVariant), QString(),
                                    head),
                           1);
        for (const bool enable : {true, false}) {
            // "Select all" differs from the table's "Select All" (the toolkit's menu wording).
            auto* link =
                new QPushButton(enable ? QStringLiteral("Select all") : S::current().unselect_all(), head);
            link->setObjectName(
                QStringLiteral("swap_%1_%2")
                    .arg(centralized ? QStringLiteral("centralized") : QStringLiteral("decentralized"),
                         enable ? QStringLiteral("select_all") : QStringLiteral("unselect_all")));
            link->setFlat(true);
            link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; }")
                                    .arg(themeColor(ColorRole::primary).name()));
            connect(link, &QPushButton::clicked, this,
                    [this, centralized, enable] { selectAll(centralized, enable); });
            headRow->addWidget(link);
        }
        list->addWidget(head);
        auto* group = new QWidget(m_lists);
        group->setObjectName(centralized ? QStringLiteral("swap_centralized_list")
                                         : QStringLiteral("swap_decentralized_list"));
        auto* groupColumn = new QVBoxLayout(group);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(8);
        for (const auto& provider : vm.providerList.get()) {
            if (provider->description().isCentralized() != centralized)
                continue;
            const bool ticked = contains(selected, provider);
            auto* frame = static_cast<TapFrame*>(rowFrame(provider->title(), group));
            auto* row = new QHBoxLayout(frame);
            row->setContentsMargins(14, 8, 14, 8);
            row->addWidget(swapIcon(provider->description().image(), 28, {}, frame));
            auto* titles = new QVBoxLayout;
            titles->addWidget(rowTitle(provider->title(), frame));
            const bool trocador = &provider->description() == &ExchangeProviderDescription::trocador();
            if (trocador)
                titles->addWidget(kitLabel(S::current().manage_providers(), 12, QFont::Normal,
                                           themeColor(ColorRole::onSurfaceVariant), QString(), frame));
            row->addLayout(titles, 1);
            auto* box = checkFor(QStringLiteral("swap_provider_check_") + provider->title(), ticked, frame);
            connect(box, &QCheckBox::clicked, this,
                    [this, provider, ticked] { switchProviderStatus(provider, !ticked); });
            if (trocador) {
                row->addWidget(kitLabel(QStringLiteral("›"), 20, QFont::Bold,
                                        themeColor(ColorRole::onSurfaceVariant), QString(), frame));
                frame->setOnTap([this] {
                    if (m_context.pushPage && m_context.newTrocadorViewModel)
                        m_context.pushPage(new TrocadorProvidersSettings(m_context.newTrocadorViewModel(),
                                                                         m_context.popPage),
                                           {});
                });
            } else {
                frame->setOnTap([this, provider, ticked] { switchProviderStatus(provider, !ticked); });
            }
            row->addWidget(box);
            groupColumn->addWidget(frame);
        }
        list->addWidget(group);
        if (centralized && force) {
            // Dims the centralized list and takes its taps.
            auto* cover = new QWidget(group);
            cover->setObjectName(QStringLiteral("swap_centralized_cover"));
            cover->setAttribute(Qt::WA_StyledBackground);
            cover->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 110); border-radius: 14px;"));
            cover->setGeometry(group->rect());
            cover->raise();
            cover->show();
            struct Follow : QObject {
                QWidget* cover;
                explicit Follow(QWidget* c) : QObject(c), cover(c) {}
                bool eventFilter(QObject* watched, QEvent* event) override {
                    if (event->type() == QEvent::Resize)
                        cover->setGeometry(static_cast<QWidget*>(watched)->rect());
                    return false;
                }
            };
            group->installEventFilter(new Follow(cover));
        }
    }
    list->addStretch(1);
}

void ProviderOptionsPage::changeEvent(QEvent* event) {
    // The rows are made with their texts: made again, they read the new language.
    if (event->type() == QEvent::LanguageChange) {
        setTexts(this, S::current().swap_providers(), {});
        rebuild();
    }
    QWidget::changeEvent(event);
}

void ProviderOptionsPage::switchProviderStatus(const ExchangeProviderPtr& provider, bool enabled) {
    if (!provider->isAvailable()) {
        kit::showPopUp(
            [](QWidget* window) {
                // The message has no table text and stays.
                return oneButtonAlert(
                    window,
                    [] {
                        return std::pair{S::current().error(),
                                         QStringLiteral("The exchange is blocked in your region.")};
                    },
                    QStringLiteral("swap_provider_blocked_ok"));
            },
            this);
        return;
    }
    reactive::runInAction([&] {
        if (enabled)
            m_viewModel->addExchangeProvider(provider);
        else
            m_viewModel->removeExchangeProvider(provider);
        m_viewModel->saveSelectedProviders();
    });
}

void ProviderOptionsPage::selectAll(bool centralized, bool enabled) {
    const auto providers = m_viewModel->providerList.get();
    for (const auto& provider : providers) {
        if (provider->description().isCentralized() == centralized)
            switchProviderStatus(provider, enabled);
    }
}

TrocadorProvidersSettings::TrocadorProvidersSettings(std::shared_ptr<TrocadorProvidersViewModel> viewModel,
                                                     std::function<void()> back, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("trocador_providers_settings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(swapPageTopBar(trocadorTitle(), back, this));
    auto* content = new QWidget(this);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(18, 0, 18, 18);
    body->setSpacing(8);
    body->addWidget(swapIcon(QStringLiteral("assets/new-ui/trade_providers/trocador.svg"), 48, {}, content),
                    0, Qt::AlignHCenter);
    body->addWidget(kitLabel(QString(), 17, QFont::DemiBold, themeColor(ColorRole::onSurface),
                             QStringLiteral("trocador_about_title"), content));
    auto* about = kitLabel(QString(), 14, QFont::Normal, themeColor(ColorRole::onSurface),
                           QStringLiteral("trocador_about"), content);
    about->setWordWrap(true);
    body->addWidget(about);
    body->addWidget(sectionTitle(QString(), content, QStringLiteral("trocador_providers_heading")));
    auto* note = kitLabel(QString(), 12, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                          QStringLiteral("trocador_kyc_note"), content);
    note->setWordWrap(true);
    body->addWidget(note);
    m_list = new QWidget(content);
    new QVBoxLayout(m_list);
    m_list->layout()->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_list);
    body->addStretch(1);
    column->addWidget(scrolled(content, this), 1);
    retranslate();
    m_autorun = reactive::autorun([this] {
        // Read for the dependency: the list's texts follow a change of language.
        (void)S::current();
        const bool loading = m_viewModel->isLoading.get();
        const auto states = m_viewModel->providerStates.get();
        const auto ratings = m_viewModel->providerRatings.get();
        reactive::untracked([&] {
            auto* layout = static_cast<QVBoxLayout*>(m_list->layout());
            while (QLayoutItem* item = layout->takeAt(0)) {
                if (QWidget* w = item->widget()) {
                    w->hide();
                    w->deleteLater();
                }
                delete item;
            }
            if (loading) {
                layout->addWidget(kitLabel(S::current().loading() + QStringLiteral("..."), 14, QFont::Normal,
                                           themeColor(ColorRole::onSurfaceVariant),
                                           QStringLiteral("trocador_loading"), m_list),
                                  0, Qt::AlignHCenter);
                return;
            }
            if (states.empty()) {
                layout->addWidget(kitLabel(S::current().no_providers_available(), 14, QFont::Normal,
                                           themeColor(ColorRole::onSurfaceVariant),
                                           QStringLiteral("trocador_no_providers"), m_list),
                                  0, Qt::AlignHCenter);
                return;
            }
            for (const auto& [name, on] : states) {
                auto* frame = static_cast<TapFrame*>(rowFrame(name, m_list));
                auto* row = new QHBoxLayout(frame);
                row->setContentsMargins(14, 8, 14, 8);
                row->addWidget(rowTitle(name, frame));
                for (const auto& [rated, rating] : ratings) {
                    if (rated != name)
                        continue;
                    auto* badge = kitLabel(rating, 11, QFont::DemiBold, themeColor(ColorRole::onSurface),
                                           QStringLiteral("trocador_rating_") + name, frame);
                    badge->setAlignment(Qt::AlignCenter);
                    badge->setFixedSize(24, 24);
                    badge->setStyleSheet(
                        QStringLiteral("QLabel { border: 1px solid %1; border-radius: 12px; }")
                            .arg(themeColor(ColorRole::outline).name()));
                    row->addWidget(badge);
                }
                row->addStretch(1);
                auto* box = checkFor(QStringLiteral("trocador_switch_") + name, on, frame);
                const QString partner = name;
                connect(box, &QCheckBox::clicked, this,
                        [this, partner] { m_viewModel->toggleProviderState(partner); });
                frame->setOnTap([this, partner] { m_viewModel->toggleProviderState(partner); });
                row->addWidget(box);
                layout->addWidget(frame);
            }
        });
    });
}

QString TrocadorProvidersSettings::trocadorTitle() {
    return QStringLiteral("Trocador ") + S::current().providers();
}

void TrocadorProvidersSettings::retranslate() {
    const S& s = S::current();
    setTexts(this, trocadorTitle(),
             {{"trocador_about_title", s.about() + QStringLiteral(" Trocador")},
              {"trocador_about", QStringLiteral("Trocador ") + s.trocador_desc()},
              {"trocador_providers_heading", s.providers()},
              {"trocador_kyc_note", s.trocador_desc_kyc()}});
}

void TrocadorProvidersSettings::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

ProviderSelectorPage::ProviderSelectorPage(std::shared_ptr<ExchangeViewModelInterface> viewModel,
                                           std::function<void()> back, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("provider_selector_page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(swapPageTopBar(S::current().change_provider(), back, this));
    auto* content = new QWidget(this);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(18, 0, 18, 18);
    list->setSpacing(8);
    auto* note = kitLabel(QString(), 13, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                          QStringLiteral("provider_selector_note"), content);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    list->addWidget(note);
    auto& vm = *viewModel;
    const auto pick = [viewModel, back](ExchangeProviderPtr provider) {
        return [viewModel, back, provider] {
            reactive::runInAction([&] { viewModel->setForcedProvider(provider); });
            if (back)
                back();
        };
    };
    if (const auto best = vm.bestRateProvider.get()) {
        m_sectionNames << QStringLiteral("provider_selector_best_rate");
        list->addWidget(sectionTitle(QString(), content, m_sectionNames.back()));
        auto* frame = static_cast<TapFrame*>(rowFrame(QStringLiteral("bestrate"), content));
        frame->setOnTap(pick(nullptr));
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(14, 8, 14, 8);
        row->addWidget(swapIcon(best->description().image(), 28, {}, frame));
        auto* titles = new QVBoxLayout;
        titles->addWidget(rowTitle(best->title(), frame));
        m_bestIsCentralized = best->description().isCentralized();
        titles->addWidget(kitLabel(QString(), 12, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                                   QStringLiteral("provider_selector_best_kind"), frame));
        row->addLayout(titles, 1);
        if (!vm.forcedProvider.get())
            row->addWidget(kitLabel(QStringLiteral("✓"), 18, QFont::Bold, themeColor(ColorRole::primary),
                                    QStringLiteral("swap_best_rate_tick"), frame));
        list->addWidget(frame);
    }
    for (const bool centralized : {false, true}) {
        std::vector<ExchangeProviderPtr> group;
        for (const auto& p : vm.selectedProviders.get())
            if (p->description().isCentralized() == centralized)
                group.push_back(p);
        if (group.empty())
            continue;
        m_sectionNames << (centralized ? QStringLiteral("provider_selector_centralized")
                                       : QStringLiteral("provider_selector_decentralized"));
        list->addWidget(sectionTitle(QString(), content, m_sectionNames.back()));
        for (const auto& p : group)
            list->addWidget(arrowRow(p->title(), p->title(), QString(), pick(p), content));
    }
    list->addStretch(1);
    column->addWidget(scrolled(content, this), 1);
    retranslate();
}

QStringList ProviderSelectorPage::sectionTitles() const {
    QStringList titles;
    for (const QString& name : m_sectionNames)
        if (auto* label = findChild<QLabel*>(name))
            titles << label->text();
    return titles;
}

void ProviderSelectorPage::retranslate() {
    const S& s = S::current();
    setTexts(this, s.change_provider(),
             {{"provider_selector_note", s.change_provider_desc_1() + u'\n' + s.change_provider_desc_2()},
              {"provider_selector_best_rate", s.best_rate()},
              {"provider_selector_best_kind", m_bestIsCentralized ? s.centralized() : s.decentralized()},
              {"provider_selector_decentralized", s.decentralized()},
              {"provider_selector_centralized", s.centralized()}});
}

void ProviderSelectorPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
