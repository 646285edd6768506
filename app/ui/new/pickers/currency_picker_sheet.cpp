#include "ui/new/pickers/currency_picker_sheet.h"

#include "core_services/print_v.h"
#include "dashboard/picker_recents_loader.h"
#include "l10n/texts.h"
#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/standard_list.h"
#include "ui/classic/kit/token_image_widget.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/pickers/picker_parts.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv::newui {

namespace {

bool same(const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) {
    return a && b && CryptoCurrencyPtrEqual{}(b, a);
}

QScrollArea* listArea(QWidget* parent) {
    return pickerListArea(parent, QStringLiteral("currency_picker_scroll"));
}

QVBoxLayout* listColumn(QWidget* content) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(0);
    return column;
}

QWidget* searchRow(CurrencyPickerSearchField* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(field);
    return box;
}

QLabel* noMatches() {
    QLabel* none =
        kitLabel(S::current().picker_no_matches(), 14, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                 QStringLiteral("picker_no_matches"));
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(24, 24, 24, 24);
    return none;
}

// A network chip: a rounded choice, filled with the primary colour when chosen. The chips of one strip
// are radio buttons, so assistive technology announces them as one set of exclusive choices; each
// draws itself, as a style sheet does not round a radio button.
class NetworkChip : public QRadioButton {
public:
    NetworkChip(const QString& text, bool chosen, QWidget* parent) : QRadioButton(text, parent) {
        setCursor(Qt::PointingHandCursor);
        setChecked(chosen);
        setFont(kitFont(12, 600));
        trackKeyboardFocus(this);
    }

    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 28, 32}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool chosen = isChecked();
        const QColor primary = themeColor(kit::ColorRole::primary);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(chosen ? primary : roleOrSurface(kit::ColorRole::surfaceContainer));
        p.drawRoundedRect(box, 16, 16);
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(themeColor(kit::ColorRole::onSurface), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 15, 15);
        }
        p.setPen(chosen ? themeColor(kit::ColorRole::onPrimary) : primary);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A recent coin's pill, or a stablecoin's card (a chevron after its symbol: it may ask for the network):
// the coin's image at 24 points, 8 points, its symbol in semi-bold cut with an ellipsis.
class CurrencyPill : public QPushButton {
public:
    static constexpr int kImage = 24;
    static constexpr int kChevron = 18;

    CurrencyPill(const CryptoCurrency& currency, const QString& symbol, bool marked, bool card,
                 QWidget* parent)
        : QPushButton(parent), m_symbol(symbol), m_card(card) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(symbol);
        setAccessibleDescription(marked ? S::current().picker_section_selected() : QString());
        const QColor primary = themeColor(kit::ColorRole::primary);
        setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2; border-radius: %3px; }")
                          .arg(kit::cssColor(roleOrSurface(kit::ColorRole::surfaceContainer)),
                               marked ? QStringLiteral("1.5px solid ") + kit::cssColor(primary)
                                      : QStringLiteral("none"),
                               card ? QStringLiteral("14") : QStringLiteral("18")));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, card ? 8 : 14, 6);
        row->setSpacing(8);
        const QString placeholderText = currency.title();
        auto* image = new kit::TokenImageWidget(
            currency.iconPath().value_or(QString()), kImage,
            [placeholderText] {
                QLabel* box = kitLabel(placeholderText.left(2), 10, 600, themeColor(kit::ColorRole::primary),
                                       QStringLiteral("currency_pill_placeholder"));
                box->setAlignment(Qt::AlignCenter);
                box->setFixedSize(kImage, kImage);
                return static_cast<QWidget*>(box);
            },
            this);
        image->setObjectName(QStringLiteral("currency_pill_image"));
        image->setFixedSize(kImage, kImage);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(image);
        m_label = kitLabel(symbol, 14, 600, themeColor(kit::ColorRole::onSurface),
                           QStringLiteral("currency_pill_symbol"), this);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setMinimumWidth(0);
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(m_label, 1);
        if (card) {
            auto* chevron = new ChevronMark(this);
            chevron->setObjectName(QStringLiteral("currency_pill_chevron"));
            row->addWidget(chevron);
        }
    }

    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override {
        const int text = m_label->fontMetrics().horizontalAdvance(m_symbol);
        const QMargins m = layout()->contentsMargins();
        return {m.left() + kImage + 8 + text + (m_card ? 8 + kChevron : 0) + m.right(),
                std::max(kImage + m.top() + m.bottom(), 36)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        // The symbol keeps one line, cut where the card is narrow.
        m_label->setText(m_label->fontMetrics().elidedText(m_symbol, Qt::ElideRight, m_label->width()));
    }

private:
    // The chevron after a stablecoin's symbol.
    class ChevronMark : public QWidget {
    public:
        explicit ChevronMark(QWidget* parent) : QWidget(parent) {
            setFixedSize(kChevron, kChevron);
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            kit::listpaint::chevron(p, QRectF(rect()).adjusted(5, 4, -5, -4),
                                    themeColor(kit::ColorRole::onSurfaceVariant), Qt::RightArrow);
        }
    };

    QString m_symbol;
    bool m_card;
    QLabel* m_label;
};

QWidget* section(const QString& title, QWidget* content, QStringList& titles) {
    titles.append(title);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pickerSectionHeader(title));
    column->addWidget(content);
    column->addSpacing(16);
    return box;
}

QWidget* seeAllRow(bool expanded, std::function<void()> onTap) {
    auto* button =
        new QPushButton(expanded ? S::current().picker_show_less() : S::current().picker_see_all());
    button->setObjectName(QStringLiteral("picker_see_all"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setMinimumHeight(44);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-weight: 500; }")
            .arg(kit::cssColor(themeColor(kit::ColorRole::primary))));
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] {
        // The list is rebuilt, this line with it: after the click has ended.
        QTimer::singleShot(0, onTap);
    });
    return button;
}

QWidget* symbolTrailing(const CurrencyPickerArgs& args, const CryptoCurrency& currency, QWidget* parent) {
    return kitLabel(args.symbolOf(currency), 14, 500, themeColor(kit::ColorRole::onSurfaceVariant),
                    QStringLiteral("currency_picker_row_symbol"), parent);
}

QWidget* balanceTrailing(const std::optional<CurrencyPickerBalance>& balance, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("currency_picker_row_balance"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel* amount =
        kitLabel(balance ? balance->amountText : QStringLiteral("\u2014"), 14, 500,
                 themeColor(kit::ColorRole::onSurface), QStringLiteral("currency_picker_row_amount"), box);
    amount->setAlignment(Qt::AlignRight);
    column->addWidget(amount);
    if (balance && balance->fiatText && !balance->fiatText->isEmpty()) {
        QLabel* fiat = kitLabel(*balance->fiatText, 12, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                                QStringLiteral("currency_picker_row_fiat"), box);
        fiat->setAlignment(Qt::AlignRight);
        column->addWidget(fiat);
    }
    return box;
}

CurrencyRowOptions rowBase(const CryptoCurrency::Ptr& currency, bool marked) {
    CurrencyRowOptions o;
    o.iconPath = currency->iconPath().value_or(QString());
    o.title = currency->fullName().value_or(currency->title());
    o.placeholderText = currency->title();
    o.isSelected = marked;
    return o;
}

} // namespace

// ---- the sheet ----

CurrencyPickerSheet::CurrencyPickerSheet(CurrencyPickerArgs args,
                                         std::shared_ptr<const PickerRecentsLoader> recents,
                                         std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_close(std::move(close)) {
    setObjectName(QStringLiteral("currency_picker_sheet"));
    m_stack = new QStackedLayout(this);
    auto* main = m_main = new QWidget(this);
    QVBoxLayout* column = pickerColumn(main, S::current().select_asset(), [this] { m_close(); });
    if (m_args.useSingleNetworkLayout)
        column->addWidget(new SingleNetworkCurrencyPicker(m_args, this, main), 1);
    else
        column->addWidget(new MultiNetworkCurrencyPicker(m_args, std::move(recents), this, main), 1);
    m_stack->addWidget(main);
}

ModalSheet* CurrencyPickerSheet::show(QWidget* context, CurrencyPickerArgs args,
                                      std::shared_ptr<const PickerRecentsLoader> recents) {
    return showPickerSheet(context, [&](std::function<void()> close) {
        return new CurrencyPickerSheet(std::move(args), std::move(recents), std::move(close));
    });
}

void CurrencyPickerSheet::select(const CryptoCurrency::Ptr& currency) {
    // Reported before anything closes.
    if (m_args.onSelected)
        m_args.onSelected(currency);
    QTimer::singleShot(0, this, [this] { m_close(); });
}

bool CurrencyPickerSheet::showsNetworkPage() const {
    return m_networkPage != nullptr;
}

void CurrencyPickerSheet::popNetworkPage() {
    if (!m_networkPage)
        return;
    QPointer<QWidget> page = m_networkPage;
    m_networkPage = nullptr;
    // The picker shows again under the page as it leaves.
    m_main->show();
    slide(page, false, [page] {
        if (page)
            page->deleteLater();
    });
}

void CurrencyPickerSheet::placePage(QWidget* page) {
    // How far the page has risen: 1 in place, 0 one full height below.
    const double risen = page->property("risen").toDouble();
    page->setGeometry(0, qRound((1 - risen) * height()), width(), height());
}

void CurrencyPickerSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* page :
         findChildren<QWidget*>(QStringLiteral("select_network_page"), Qt::FindDirectChildrenOnly))
        placePage(page);
}

void CurrencyPickerSheet::slide(QWidget* page, bool in, std::function<void()> done) {
    page->raise();
    const int ms = animationMs(kNetworkSlideMs);
    if (ms <= 0 || !isVisible()) {
        page->setProperty("risen", in ? 1.0 : 0.0);
        placePage(page);
        done();
        return;
    }
    auto* animation = new QVariantAnimation(page);
    animation->setDuration(ms);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    connect(animation, &QVariantAnimation::valueChanged, page, [this, page](const QVariant& value) {
        page->setProperty("risen", value.toDouble());
        placePage(page);
    });
    ++m_slides;
    connect(animation, &QVariantAnimation::finished, this, [this, done = std::move(done)] {
        --m_slides;
        done();
    });
    page->setProperty("risen", in ? 0.0 : 1.0);
    placePage(page);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CurrencyPickerSheet::pushNetworkPage(const CryptoCurrency::Ptr& asset,
                                          std::vector<CryptoCurrency::Ptr> candidates) {
    popNetworkPage();
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("select_network_page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [this] { QTimer::singleShot(0, this, [this] { popNetworkPage(); }); };
    column->addWidget(new ModalTopBar(S::current().select_network_title(), bar, page));
    column->addSpacing(24);
    auto* icon = new kit::TokenImageWidget(asset->iconPath().value_or(QString()), 75, {}, page);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    QLabel* symbol = kitLabel(m_args.symbolOf(*asset), 20, 600, themeColor(kit::ColorRole::onSurface),
                              QStringLiteral("select_network_symbol"), page);
    symbol->setAlignment(Qt::AlignHCenter);
    column->addWidget(symbol);
    column->addSpacing(12);
    QLabel* subtitle = kitLabel(S::current().select_network_subtitle(), 14, 400,
                                themeColor(kit::ColorRole::onSurfaceVariant),
                                QStringLiteral("select_network_subtitle"), page);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    subtitle->setContentsMargins(24, 0, 24, 0);
    column->addWidget(subtitle);
    column->addSpacing(24);
    QList<QWidget*> rows;
    for (const auto& candidate : candidates) {
        CurrencyRowOptions o = rowBase(candidate, false);
        const auto type = cryptoCurrencyOrTokenToWalletType(*candidate);
        if (type && *type != WalletType::none)
            o.iconPath = getCryptoCurrencyIconForWalletListItem(*type);
        o.title = chainNameForCurrency(*candidate);
        o.onTap = [this, candidate] {
            // The choice first; then the page and the sheet go.
            if (m_args.onSelected)
                m_args.onSelected(candidate);
            QTimer::singleShot(0, this, [this] {
                popNetworkPage();
                m_close();
            });
        };
        auto* row = new CurrencyPickerRow(o);
        row->setObjectName(QStringLiteral("select_network_row_") + candidate->name());
        rows.append(row);
    }
    auto* scroll = listArea(page);
    auto* content = new QWidget;
    listColumn(content)->addWidget(new CurrencyPickerListContainer(rows));
    content->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    m_networkPage = page;
    page->show();
    // The picker stays in sight under the rising page, and leaves the keyboard's reach once covered.
    slide(page, true, [this, page = QPointer<QWidget>(page)] {
        if (page && page == m_networkPage)
            m_main->hide();
    });
}

// ---- every network ----

MultiNetworkCurrencyPicker::MultiNetworkCurrencyPicker(const CurrencyPickerArgs& args,
                                                       std::shared_ptr<const PickerRecentsLoader> recents,
                                                       CurrencyPickerSheet* sheet, QWidget* parent)
    : QWidget(parent), m_args(args), m_sheet(sheet) {
    setObjectName(QStringLiteral("multi_network_currency_picker"));
    m_networks = pickerNetworks(m_args.currencies);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_networks.size() > 1) {
        m_chips = new QWidget(this);
        column->addWidget(m_chips);
    }
    m_scroll = listArea(this);
    column->addWidget(m_scroll, 1);
    m_search = new CurrencyPickerSearchField(S::current().search(), this);
    column->addWidget(searchRow(m_search, this));
    connect(m_search, &CurrencyPickerSearchField::queryChanged, this, [this] { rebuild(); });
    // Expanded at the start when the selection would otherwise be hidden.
    if (m_args.selectedCurrency) {
        for (WalletType type : availableWalletTypes())
            m_natives.insert(walletTypeToCryptoCurrency(type));
        const auto visible = visiblePickerItems(m_args.currencies, {}, std::nullopt);
        const PickerSections initial =
            buildPickerSections({visible, {}, false, m_args.showStablecoins, nullptr, m_natives});
        m_moreExpanded = positionOf(initial.moreCryptocurrencies, m_args.selectedCurrency) >= 3;
        m_xstocksExpanded = positionOf(initial.xstocks, m_args.selectedCurrency) >= 3;
    }
    rebuild();
    loadRecents(std::move(recents));
}

void MultiNetworkCurrencyPicker::loadRecents(std::shared_ptr<const PickerRecentsLoader> loader) {
    if (!loader) {
        m_recentsLoaded = true;
        return;
    }
    // After the sheet is up; a sheet closed by then takes nothing.
    QTimer::singleShot(0, this, [this, loader] {
        try {
            m_recents = loader->loadNow(m_args.recentsSource, m_args.currencies);
        } catch (const std::exception& error) {
            printV(QStringLiteral("load picker recents failed: ") + QString::fromUtf8(error.what()));
            m_recents.clear();
        }
        m_recentsLoaded = true;
        rebuild();
    });
}

void MultiNetworkCurrencyPicker::chooseNetwork(std::optional<WalletType> network) {
    m_selectedNetwork = network;
    rebuild();
}

QWidget* MultiNetworkCurrencyPicker::row(const CryptoCurrency::Ptr& currency, bool marked, bool withChain) {
    CurrencyRowOptions o = rowBase(currency, marked);
    if (withChain) {
        o.pillLabel = chainPillLabelFor(currency, m_natives);
        o.badgePath = chainBadgePathFor(currency, m_natives);
    }
    o.trailing = [this, currency](QWidget* parent) { return symbolTrailing(m_args, *currency, parent); };
    o.onTap = [this, currency] { m_sheet->select(currency); };
    auto* r = new CurrencyPickerRow(o);
    r->setObjectName(QStringLiteral("currency_picker_row_") + currency->name());
    return r;
}

QWidget* MultiNetworkCurrencyPicker::chipStrip() {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("chain_chip_strip"));
    strip->setAccessibleName(S::current().networks());
    strip->setFixedHeight(48);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    const auto chip = [&](const QString& label, std::optional<WalletType> type, const QString& key) {
        auto* button = new NetworkChip(label, m_selectedNetwork == type, strip);
        button->setObjectName(key);
        connect(button, &QAbstractButton::clicked, this,
                [this, type] { QTimer::singleShot(0, this, [this, type] { chooseNetwork(type); }); });
        row->addWidget(button);
    };
    chip(S::current().picker_chip_all(), std::nullopt, QStringLiteral("picker_chip_all"));
    for (WalletType type : m_networks)
        chip(chainNameForWalletType(type), type, QStringLiteral("picker_chip_") + enumName(type));
    row->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(48);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(strip);
    return scroll;
}

QWidget* MultiNetworkCurrencyPicker::pills(const std::vector<CryptoCurrency::Ptr>& list,
                                           const CryptoCurrency::Ptr& marked, bool grid) {
    auto* box = new QWidget;
    QGridLayout* layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CryptoCurrency::Ptr& c = list[i];
        auto* pill = new CurrencyPill(*c, m_args.symbolOf(*c), same(marked, c), grid, box);
        pill->setMinimumHeight(grid ? 44 : 36);
        pill->setObjectName((grid ? QStringLiteral("stablecoin_pill_") : QStringLiteral("recent_pill_")) +
                            c->name());
        connect(pill, &QPushButton::clicked, this, [this, c, grid] {
            QTimer::singleShot(0, this, [this, c, grid] {
                if (grid)
                    stablecoinTapped(c);
                else
                    m_sheet->select(c);
            });
        });
        if (grid)
            layout->addWidget(pill, int(i / 2), int(i % 2));
        else
            layout->addWidget(pill, 0, int(i));
    }
    if (!grid) {
        layout->setColumnStretch(int(list.size()), 1);
    } else {
        // Two even columns, a lone card included: each half the width.
        layout->setColumnStretch(0, 1);
        layout->setColumnStretch(1, 1);
        if (list.size() == 1)
            layout->addWidget(new QWidget(box), 0, 1);
    }
    return box;
}

void MultiNetworkCurrencyPicker::stablecoinTapped(const CryptoCurrency::Ptr& currency) {
    std::vector<CryptoCurrency::Ptr> candidates =
        stablecoinCandidates(m_args.currencies, *currency, m_selectedNetwork);
    if (candidates.size() > 1)
        m_sheet->pushNetworkPage(currency, std::move(candidates));
    else
        m_sheet->select(candidates.empty() ? currency : candidates.front());
}

void MultiNetworkCurrencyPicker::rebuild() {
    m_titles.clear();
    m_natives.clear();
    for (WalletType type : availableWalletTypes())
        m_natives.insert(walletTypeToCryptoCurrency(type));
    if (m_chips) {
        auto* layout = m_chips->layout() ? m_chips->layout() : new QVBoxLayout(m_chips);
        layout->setContentsMargins(0, 0, 0, 0);
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout->addWidget(chipStrip());
    }
    const QString query = m_search->query();
    const auto visible = visiblePickerItems(m_args.currencies, query, m_selectedNetwork);
    auto* content = new QWidget;
    QVBoxLayout* column = listColumn(content);
    const CryptoCurrency::Ptr& selected = m_args.selectedCurrency;
    if (visible.empty()) {
        column->addWidget(noMatches());
    } else if (!query.isEmpty()) {
        QList<QWidget*> rows;
        for (const auto& c : visible)
            rows.append(row(c, same(selected, c), true));
        column->addWidget(new CurrencyPickerListContainer(rows));
    } else {
        const PickerSections s = buildPickerSections(
            {visible, m_recents, m_recentsLoaded, m_args.showStablecoins, selected, m_natives});
        const auto markIn = [&](PickerSection which) {
            return s.markedSection == which ? selected : CryptoCurrency::Ptr();
        };
        const auto rows = [&](const std::vector<CryptoCurrency::Ptr>& list, PickerSection which,
                              bool withChain, std::size_t limit) {
            QList<QWidget*> out;
            for (std::size_t i = 0; i < list.size() && i < limit; ++i)
                out.append(row(list[i], same(markIn(which), list[i]), withChain));
            return out;
        };
        if (!s.recents.empty())
            column->addWidget(section(S::current().picker_section_recents(),
                                      pills(s.recents, markIn(PickerSection::recents), false), m_titles));
        if (!s.stablecoins.empty())
            column->addWidget(section(S::current().picker_section_stablecoins(),
                                      pills(s.stablecoins, markIn(PickerSection::stablecoins), true),
                                      m_titles));
        if (!s.cryptocurrencies.empty())
            column->addWidget(
                section(S::current().picker_section_cryptocurrencies(),
                        new CurrencyPickerListContainer(
                            rows(s.cryptocurrencies, PickerSection::cryptocurrencies, true, SIZE_MAX)),
                        m_titles));
        const auto collapsible = [&](const QString& title, const std::vector<CryptoCurrency::Ptr>& list,
                                     PickerSection which, bool withChain, bool& expanded) {
            if (list.empty())
                return;
            QList<QWidget*> shown = rows(list, which, withChain, expanded ? SIZE_MAX : 3);
            if (list.size() > 3)
                shown.append(seeAllRow(expanded, [this, &expanded] {
                    expanded = !expanded;
                    rebuild();
                }));
            column->addWidget(section(title, new CurrencyPickerListContainer(shown), m_titles));
        };
        collapsible(S::current().picker_section_more_cryptocurrencies(), s.moreCryptocurrencies,
                    PickerSection::moreCryptocurrencies, false, m_moreExpanded);
        collapsible(S::current().picker_section_tokenized_stocks(), s.xstocks, PickerSection::xstocks, true,
                    m_xstocksExpanded);
        column->addWidget(section(
            S::current().picker_section_all_assets(),
            new CurrencyPickerListContainer(rows(s.allAssets, PickerSection::allAssets, true, SIZE_MAX)),
            m_titles));
    }
    column->addStretch();
    m_scroll->setWidget(content);
}

// ---- one network ----

SingleNetworkCurrencyPicker::SingleNetworkCurrencyPicker(const CurrencyPickerArgs& args,
                                                         CurrencyPickerSheet* sheet, QWidget* parent)
    : QWidget(parent), m_args(args), m_sheet(sheet) {
    setObjectName(QStringLiteral("single_network_currency_picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = listArea(this);
    column->addWidget(m_scroll, 1);
    m_search = new CurrencyPickerSearchField(S::current().search(), this);
    column->addWidget(searchRow(m_search, this));
    connect(m_search, &CurrencyPickerSearchField::queryChanged, this, [this] { rebuild(); });
    rebuild();
}

void SingleNetworkCurrencyPicker::rebuild() {
    m_titles.clear();
    const SingleNetworkItems items = singleNetworkItems(m_args, m_search->query());
    auto* content = new QWidget;
    QVBoxLayout* column = listColumn(content);
    const auto rowOf = [&](const CryptoCurrency::Ptr& c) {
        CurrencyRowOptions o = rowBase(c, same(m_args.selectedCurrency, c));
        const auto balance = balanceForAsset(m_args.balanceByAsset, c);
        o.trailing = [balance](QWidget* parent) { return balanceTrailing(balance, parent); };
        o.onTap = [this, c] { m_sheet->select(c); };
        auto* r = new CurrencyPickerRow(o);
        r->setObjectName(QStringLiteral("currency_picker_row_") + c->name());
        return static_cast<QWidget*>(r);
    };
    QList<QWidget*> tokens;
    for (const auto& t : items.tokens)
        tokens.append(rowOf(t));
    if (!items.nativeShown && tokens.isEmpty()) {
        column->addWidget(noMatches());
    } else if (m_args.network == WalletType::bitcoin) {
        QList<QWidget*> rows;
        if (items.nativeShown)
            rows.append(rowOf(items.native));
        rows.append(tokens);
        column->addWidget(new CurrencyPickerListContainer(rows));
    } else {
        if (items.nativeShown) {
            m_titles.append(S::current().picker_section_gas_token());
            column->addWidget(pickerSectionHeader(m_titles.back()));
            column->addWidget(new CurrencyPickerListContainer({rowOf(items.native)}));
            column->addSpacing(16);
        }
        if (!tokens.isEmpty()) {
            const WalletType network = m_args.network.value_or(WalletType::none);
            QString standard = kit::tokenStandardFor(network);
            if (standard.isEmpty())
                standard = chainNameForWalletType(network);
            m_titles.append(QStringLiteral("Tokens (") + standard + QLatin1Char(')'));
            column->addWidget(pickerSectionHeader(m_titles.back()));
            column->addWidget(new CurrencyPickerListContainer(tokens));
        }
    }
    column->addStretch();
    m_scroll->setWidget(content);
}

void CurrencyPickerSheet::retranslate() {
    if (auto* bar = m_main->findChild<ModalTopBar*>())
        bar->setTitle(S::current().select_asset());
    if (!m_networkPage)
        return;
    if (auto* bar = m_networkPage->findChild<ModalTopBar*>())
        bar->setTitle(S::current().select_network_title());
    if (auto* subtitle = m_networkPage->findChild<QLabel*>(QStringLiteral("select_network_subtitle")))
        subtitle->setText(S::current().select_network_subtitle());
}

void CurrencyPickerSheet::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void MultiNetworkCurrencyPicker::retranslate() {
    m_search->setHint(S::current().search());
    if (auto* strip = findChild<QWidget*>(QStringLiteral("chain_chip_strip")))
        strip->setAccessibleName(S::current().networks());
    if (auto* all = findChild<QAbstractButton*>(QStringLiteral("picker_chip_all")))
        all->setText(S::current().picker_chip_all());
    rebuild();
}

void MultiNetworkCurrencyPicker::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SingleNetworkCurrencyPicker::retranslate() {
    m_search->setHint(S::current().search());
    rebuild();
}

void SingleNetworkCurrencyPicker::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
