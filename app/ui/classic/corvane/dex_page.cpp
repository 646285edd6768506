#include "ui/classic/corvane/dex_page.h"

#include "dashboard/dashboard_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/corvane/corvane_entry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace qv {

namespace {

constexpr std::array<DexPage::Mode, 3> kModes{DexPage::Mode::swap, DexPage::Mode::limit, DexPage::Mode::twap};

QLabel* textLine(const QString& text, const CorvaneTextStyle& style, const QString& key = QString()) {
    auto* label = corvaneLabel(text, style, Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

QPushButton* kindButton(const QString& text, const char* kind, const QString& key) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setProperty("corvaneKind", QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The row's line glyph on its tinted square; drawn here, as the kit has no receipt, drop or tuning glyph.
class RowGlyph : public QWidget {
public:
    RowGlyph(DexHubRow::Glyph glyph, QColor color) : m_glyph(glyph), m_color(std::move(color)) {
        setFixedSize(34, 34);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(CorvaneColors::at(m_color, 0.10));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        const qreal s = 0.52 * width();
        p.translate((width() - s) / 2, (height() - s) / 2);
        p.setPen(QPen(m_color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        switch (m_glyph) {
        case DexHubRow::Glyph::receipt: {
            // A slip with a torn lower edge and three lines of text.
            QPainterPath slip;
            slip.moveTo(0.18 * s, 0.95 * s);
            slip.lineTo(0.18 * s, 0.05 * s);
            slip.lineTo(0.82 * s, 0.05 * s);
            slip.lineTo(0.82 * s, 0.95 * s);
            slip.lineTo(0.66 * s, 0.84 * s);
            slip.lineTo(0.5 * s, 0.95 * s);
            slip.lineTo(0.34 * s, 0.84 * s);
            slip.closeSubpath();
            p.drawPath(slip);
            for (qreal y : {0.3, 0.48, 0.66})
                p.drawLine(QPointF(0.32 * s, y * s), QPointF(0.68 * s, y * s));
            break;
        }
        case DexHubRow::Glyph::drop: {
            QPainterPath drop;
            drop.moveTo(0.5 * s, 0.04 * s);
            drop.cubicTo(0.5 * s, 0.04 * s, 0.16 * s, 0.46 * s, 0.16 * s, 0.64 * s);
            drop.cubicTo(0.16 * s, 0.84 * s, 0.32 * s, 0.97 * s, 0.5 * s, 0.97 * s);
            drop.cubicTo(0.68 * s, 0.97 * s, 0.84 * s, 0.84 * s, 0.84 * s, 0.64 * s);
            drop.cubicTo(0.84 * s, 0.46 * s, 0.5 * s, 0.04 * s, 0.5 * s, 0.04 * s);
            p.drawPath(drop);
            break;
        }
        case DexHubRow::Glyph::tuning: {
            // Three sliders with their knobs at different places.
            const std::array<std::pair<qreal, qreal>, 3> sliders{{{0.2, 0.7}, {0.5, 0.3}, {0.8, 0.55}}};
            for (const auto& [y, knob] : sliders) {
                p.drawLine(QPointF(0.05 * s, y * s), QPointF(0.95 * s, y * s));
                p.drawLine(QPointF(knob * s, (y - 0.13) * s), QPointF(knob * s, (y + 0.13) * s));
            }
            break;
        }
        }
    }

private:
    DexHubRow::Glyph m_glyph;
    QColor m_color;
};

} // namespace

// ---- row ----

DexHubRow::DexHubRow(Glyph glyph, const QString& title, const QString& subtitle, const CorvaneThemeData& theme,
                     QWidget* parent)
    : QAbstractButton(parent), m_accent(theme.colors.accent()) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(new RowGlyph(glyph, m_accent));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = textLine(title, theme.titleMedium);
    m_subtitle = textLine(subtitle, theme.bodySmall);
    for (QLabel* label : {m_title, m_subtitle}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    CorvaneTextStyle chevronStyle = theme.titleLarge;
    chevronStyle.color = theme.colors.muted();
    auto* chevron = corvaneLabel(QStringLiteral("›"), chevronStyle);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
}

QString DexHubRow::title() const {
    return m_title->text();
}

QString DexHubRow::subtitle() const {
    return m_subtitle->text();
}

void DexHubRow::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    setAccessibleDescription(subtitle);
}

QSize DexHubRow::sizeHint() const {
    return layout()->sizeHint();
}

void DexHubRow::paintEvent(QPaintEvent*) {
    if (!underMouse() && !hasFocus() && !isDown())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(CorvaneColors::at(m_accent, isDown() ? 0.14 : 0.07));
    p.setPen(hasFocus() ? QPen(m_accent, 1.5) : Qt::NoPen);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

// ---- page ----

QString DexPage::modeKey(Mode mode) {
    return QStringLiteral("dex-mode-") + modeName(mode).toLower();
}

QString DexPage::modeName(Mode mode) {
    switch (mode) {
    case Mode::limit:
        return QStringLiteral("Limit");
    case Mode::twap:
        return QStringLiteral("TWAP");
    case Mode::swap:
        break;
    }
    return QStringLiteral("Swap");
}

DexPage::DexPage(DexPageArguments arguments, QWidget* parent) : QWidget(parent), m_args(std::move(arguments)) {
    setObjectName(QStringLiteral("dex_page"));
    build();
}

bool DexPage::russian() const {
    const SettingsStore* settings = m_args.model ? m_args.model->settingsStore().get() : nullptr;
    return settings && corvaneRussian(settings->languageCode.get());
}

QString DexPage::say(const char* english, const char* russian) const {
    return QString::fromUtf8(this->russian() ? russian : english);
}

void DexPage::setMarket(DexMarket market) {
    m_market = market;
    render();
}

void DexPage::setMode(Mode mode) {
    m_mode = mode;
    render();
}

void DexPage::open(CorvaneOpenArgs args) {
    if (m_args.openDexTrade)
        m_args.openDexTrade(this, args);
}

void DexPage::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<DexPage> self = this;
    outer->addWidget(new CorvaneTheme([self](const CorvaneThemeData& theme) -> QWidget* {
        DexPage* p = self;
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("dex_scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("corvane_page"));
        auto* column = new QVBoxLayout(content);
        // Room below for the dashboard's navigation bar over the tab.
        column->setContentsMargins(20, 20, 20, 140);
        column->setSpacing(12);

        auto* header = new QWidget;
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(12);
        headerRow->addWidget(new CorvaneAssetIcon(CorvaneAsset::corvane, 44));
        auto* titles = new QVBoxLayout;
        titles->setSpacing(0);
        titles->addWidget(textLine(QStringLiteral("DEX"), theme.headlineMedium, QStringLiteral("dex-title")));
        titles->addWidget(textLine(QStringLiteral("Corvane · BNB Smart Chain"), theme.bodySmall));
        headerRow->addLayout(titles, 1);
        column->addWidget(header);

        column->addWidget(textLine(p->say("Trade your way", "Обмен по вашим правилам"), theme.headlineMedium));
        column->addWidget(textLine(p->say("Swap, set a limit price, schedule trades or provide liquidity. Sign "
                                          "with your wallet, right here.",
                                          "Обмен, лимитные заявки, торговля по расписанию и ликвидность. "
                                          "Подписывайте операции прямо в кошельке."),
                                   theme.bodyMedium));

        auto* panel = new CorvanePanel;
        QVBoxLayout* inside = panel->column();
        inside->setSpacing(10);
        const QString marketLabel = p->say("Market", "Торговая пара");
        inside->addWidget(textLine(marketLabel, theme.labelLarge));
        auto* market = new QComboBox;
        market->setObjectName(marketKey());
        market->setAccessibleName(marketLabel);
        for (DexMarket m : dexMarkets)
            market->addItem(QStringLiteral("KVN / ") + dexMarketSymbol(m), static_cast<int>(m));
        QObject::connect(market, &QComboBox::activated, p, [self, market](int index) {
            if (self && index >= 0)
                self->setMarket(static_cast<DexMarket>(market->itemData(index).toInt()));
        });
        inside->addWidget(market);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        p->m_chips.clear();
        for (Mode mode : kModes) {
            auto* chip = kindButton(modeName(mode), "chip", modeKey(mode));
            chip->setCheckable(true);
            QObject::connect(chip, &QPushButton::clicked, p, [self, mode] {
                if (self)
                    self->setMode(mode);
            });
            chips->addWidget(chip);
            p->m_chips.append(chip);
        }
        chips->addStretch(1);
        inside->addLayout(chips);
        auto* modeText = textLine(QString(), theme.bodySmall, modeTextKey());
        inside->addWidget(modeText);
        auto* buy = kindButton(p->say("Buy KVN", "Купить KVN"), "filled", buyKey());
        auto* sell = kindButton(p->say("Sell KVN", "Продать KVN"), "outlined", sellKey());
        for (QPushButton* side : {buy, sell}) {
            const bool buying = side == buy;
            QObject::connect(side, &QPushButton::clicked, p, [self, buying] {
                if (!self)
                    return;
                CorvaneOpenArgs args;
                args.buy = buying;
                args.market = self->m_market;
                args.limit = self->m_mode == Mode::limit;
                args.twap = self->m_mode == Mode::twap;
                self->open(args);
            });
            inside->addWidget(side);
        }
        column->addWidget(panel);

        auto* wrap = kindButton(QStringLiteral("Wrap / Unwrap BNB"), "outlined", wrapKey());
        QObject::connect(wrap, &QPushButton::clicked, p, [self] {
            if (!self)
                return;
            CorvaneOpenArgs args;
            args.buy = true;
            args.wrap = true;
            self->open(args);
        });
        column->addWidget(wrap);

        auto* orders = new DexHubRow(DexHubRow::Glyph::receipt,
                                     p->say("Orders & execution gas", "Заявки и газ исполнения"), QString(), theme);
        orders->setObjectName(ordersKey());
        QObject::connect(orders, &QAbstractButton::clicked, p, [self] {
            if (!self)
                return;
            CorvaneOpenArgs args;
            args.buy = true;
            args.market = self->m_market;
            args.limit = true;
            self->open(args);
        });
        auto* liquidity = new DexHubRow(
            DexHubRow::Glyph::drop, QStringLiteral("Easy LP"),
            p->say("Add or withdraw KVN / BNB liquidity", "Внести или вывести ликвидность KVN / BNB"), theme);
        liquidity->setObjectName(liquidityKey());
        QObject::connect(liquidity, &QAbstractButton::clicked, p, [self] {
            if (!self)
                return;
            CorvaneOpenArgs args;
            args.buy = true;
            args.liquidity = true;
            self->open(args);
        });
        auto* range = new DexHubRow(
            DexHubRow::Glyph::tuning, QStringLiteral("Range sell"),
            p->say("Sell KVN across multiple limit prices", "Продажа KVN по нескольким лимитным ценам"), theme);
        range->setObjectName(rangeKey());
        QObject::connect(range, &QAbstractButton::clicked, p, [self] {
            if (!self)
                return;
            CorvaneOpenArgs args;
            args.buy = true;
            args.range = true;
            self->open(args);
        });
        for (DexHubRow* row : {orders, liquidity, range})
            column->addWidget(row);

        auto* hint = textLine(p->say("WBNB markets use wrapped BNB. Convert BNB and WBNB 1:1 with Wrap / Unwrap.",
                                     "В паре WBNB используется обёрнутый BNB. Конвертация BNB и WBNB 1:1 доступна "
                                     "через Wrap / Unwrap."),
                              theme.bodySmall, hintKey());
        column->addWidget(hint);
        column->addStretch(1);
        scroll->setWidget(content);

        p->m_content = content;
        p->m_marketBox = market;
        p->m_modeText = modeText;
        p->m_hint = hint;
        p->m_orders = orders;
        p->render();
        return scroll;
    }));
}

void DexPage::render() {
    if (!m_content)
        return;
    if (m_marketBox) {
        const int index = m_marketBox->findData(static_cast<int>(m_market));
        if (m_marketBox->currentIndex() != index)
            m_marketBox->setCurrentIndex(index);
    }
    for (int i = 0; i < m_chips.size(); ++i)
        if (m_chips[i])
            m_chips[i]->setChecked(kModes[static_cast<size_t>(i)] == m_mode);
    if (m_modeText) {
        switch (m_mode) {
        case Mode::twap:
            m_modeText->setText(say("Split your trade over time. Review the minimum, execution gas and progress.",
                                    "Разделите обмен на части. Проверьте минимум, газ исполнения и прогресс."));
            break;
        case Mode::limit:
            m_modeText->setText(
                say("Choose your price and expiry. Manage open orders, approvals and execution gas.",
                    "Укажите цену и срок. Управляйте заявками, разрешениями и газом исполнения."));
            break;
        case Mode::swap:
            m_modeText->setText(
                say("Receive a live quote with KVN tax included. Review the minimum received before signing.",
                    "Получите свежую котировку с учётом налога KVN. Проверьте минимум к получению перед подписью."));
            break;
        }
    }
    if (m_orders)
        m_orders->setSubtitle(QStringLiteral("KVN/") + dexMarketSymbol(m_market));
    // Shown only for the WBNB market; hidden it takes no place in the column.
    if (m_hint)
        m_hint->setVisible(m_market == DexMarket::wbnb);
}

} // namespace qv
