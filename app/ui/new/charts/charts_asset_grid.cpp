#include "ui/new/charts/charts_asset_grid.h"

#include "l10n/texts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/charts/chart_modal.h"
#include "ui/new/charts/chart_views.h"
#include "ui/new/home/assets_history/history_painter.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/long_press_menu.h"
#include "ui/new/pickers/currency_picker_sheet.h"

#include <haptics/haptics.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

namespace qv::newui {

using kit::ColorRole;

namespace {

// A round 36 button with a tinted icon in the middle.
class RoundIconButton : public QPushButton {
public:
    RoundIconButton(QString icon, int iconSize, const QString& key, const QString& name, QWidget* parent)
        : QPushButton(parent), m_icon(std::move(icon)), m_iconSize(iconSize) {
        setObjectName(key);
        setAccessibleName(name);
        setToolTip(name);
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = roleOrSurface(ColorRole::surfaceContainer);
        if (isDown())
            fill = fill.darker(110);
        else if (underMouse())
            fill = fill.lighter(105);
        painter.setPen(hasFocus() ? QPen(themeColor(ColorRole::primary), 1.5) : Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const QRectF box((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
        paintTintedSvg(painter, m_icon, box, themeColor(ColorRole::onSurface));
    }

private:
    QString m_icon;
    int m_iconSize;
};

QColor cardTop() {
    switch (kit::ThemeX::currentTheme().kind()) {
    case MaterialTheme::Kind::light:
        return Qt::white;
    case MaterialTheme::Kind::dark:
        return QColor::fromRgba(0xFF2B3A67);
    case MaterialTheme::Kind::black:
        break;
    }
    return QColor::fromRgba(0xFF202023);
}

QColor cardBottom() {
    switch (kit::ThemeX::currentTheme().kind()) {
    case MaterialTheme::Kind::light:
        return QColor::fromRgba(0xFFF3F3FF);
    case MaterialTheme::Kind::dark:
        return QColor::fromRgba(0xFF1C2A4F);
    case MaterialTheme::Kind::black:
        break;
    }
    return QColor::fromRgba(0xFF181819);
}

} // namespace

// ---- ChartsAssetGridHeader ----

ChartsAssetGridHeader::ChartsAssetGridHeader(std::shared_ptr<ChartsBloc> bloc, QWidget* parent)
    : QWidget(parent), m_bloc(std::move(bloc)) {
    setObjectName(QStringLiteral("charts_asset_grid_header_key"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* title = new ChartText(S::current().followed_assets(), kitFont(12, QFont::Normal),
                                ColorRole::onSurfaceVariant, this);
    m_title = title;
    title->setObjectName(QStringLiteral("charts_followed_assets_key"));
    row->addWidget(title, 1, Qt::AlignVCenter);
    m_add = new RoundIconButton(QStringLiteral("assets/new-ui/add.svg"), 16, addKey(),
                                QStringLiteral("Add asset"), this);
    connect(m_add, &QPushButton::clicked, this, [this] { openPicker(); });
    row->addWidget(m_add);
    m_sort = new RoundIconButton(QStringLiteral("assets/new-ui/sort.svg"), 12, sortKey(),
                                 QStringLiteral("Sort"), nullptr);
    QPointer<ChartsAssetGridHeader> self(this);
    m_sortMenu = new LongPressPopupBuilder(
        m_sort,
        [self]() -> LongPressMenu* {
            if (!self)
                return nullptr;
            const ChartsState& state = self->m_bloc->state();
            QList<LongPressMenuItem> items;
            for (const PriceDataSortCriterium* criterium : PriceDataSortCriterium::values()) {
                LongPressMenuItem item;
                item.label = criterium->text();
                item.iconPath = criterium->iconPath();
                item.onTap = [self, criterium] {
                    if (self && !self->m_bloc->isClosed())
                        self->m_bloc->add(ChartsBloc::SortingCriteriumChanged{criterium});
                };
                if (state.hasData() && state.sortCriterium == criterium)
                    item.color = themeColor(ColorRole::primary);
                items << item;
            }
            return new LongPressMenu(items);
        },
        QString(), true, this);
    m_sortMenu->setObjectName(QStringLiteral("charts_sort_menu_builder_key"));
    // Keyboard users open it with the button itself.
    m_sort->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_sort, &QPushButton::clicked, this, [this] { openSortMenu(); });
    row->addWidget(m_sortMenu);
    m_subscription = m_bloc->subscribe([self](const ChartsState& state) {
        if (self)
            self->setVisible(state.hasData());
    });
    setVisible(m_bloc->state().hasData());
}

ChartsAssetGridHeader::~ChartsAssetGridHeader() {
    m_bloc->unsubscribe(m_subscription);
}

void ChartsAssetGridHeader::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        m_title->setText(S::current().followed_assets());
    QWidget::changeEvent(event);
}

void ChartsAssetGridHeader::openSortMenu() {
    m_sortMenu->open();
}

void ChartsAssetGridHeader::openPicker() {
    CurrencyPickerArgs args;
    for (const auto& c : CryptoCurrency::all())
        args.currencies.push_back(c);
    args.recentsSource = RecentsSource::none;
    args.useSingleNetworkLayout = false;
    QPointer<ChartsAssetGridHeader> self(this);
    args.onSelected = [self](const CryptoCurrency::Ptr& currency) {
        if (self && currency && !self->m_bloc->isClosed())
            self->m_bloc->add(ChartsBloc::CurrencyAdded{currency});
    };
    CurrencyPickerSheet::show(this, std::move(args));
}

// ---- ChartsAssetCard ----

ChartsAssetCard::ChartsAssetCard(ChartsAssetCardData data, std::shared_ptr<ChartsBloc> bloc,
                                 std::function<void(ChartsAssetCard*)> openSheet, QWidget* parent)
    : QAbstractButton(parent), m_data(std::move(data)), m_bloc(std::move(bloc)) {
    setObjectName(keyOf(*m_data.currency));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(105);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QString name =
        m_data.currency->title() + QLatin1Char(' ') + displayedPrice() + QLatin1Char(' ') + m_data.fiatTicker;
    if (m_data.change)
        name += QLatin1Char(' ') + m_data.change->direction->sign() + m_data.change->percentage +
                QLatin1Char('%');
    setAccessibleName(name.trimmed());
    connect(this, &QAbstractButton::clicked, this, [this, openSheet = std::move(openSheet)] {
        qvhaptics::haptics().impact(qvhaptics::Impact::medium);
        if (openSheet)
            openSheet(this);
    });
}

QString ChartsAssetCard::displayedPrice() const {
    return displayPrice(m_data.priceText);
}

QString ChartsAssetCard::menuFooter() const {
    return m_data.lastCurrency ? S::current().cannot_remove_last_asset() : QString();
}

LongPressMenu* ChartsAssetCard::makeMenu() {
    const std::weak_ptr<ChartsBloc> weak = m_bloc;
    const CryptoCurrency::Ptr currency = m_data.currency;
    LongPressMenuItem favorite;
    favorite.label = S::current().favorite();
    favorite.iconPath = QStringLiteral("assets/new-ui/favorite.svg");
    if (m_data.pinned)
        favorite.color = themeColor(ColorRole::error);
    favorite.onTap = [weak, currency] {
        if (const auto bloc = weak.lock(); bloc && !bloc->isClosed())
            bloc->add(ChartsBloc::CurrencyPinned{currency});
    };
    LongPressMenuItem remove;
    remove.label = S::current().remove();
    remove.iconPath = QStringLiteral("assets/new-ui/address_hide.svg");
    if (m_data.lastCurrency) {
        // The only followed currency stays: the entry is muted and does nothing.
        remove.color = themeColor(ColorRole::onSurfaceVariant);
        remove.enabled = false;
    } else {
        remove.onTap = [weak, currency] {
            if (const auto bloc = weak.lock(); bloc && !bloc->isClosed())
                bloc->add(ChartsBloc::CurrencyRemoved{currency});
        };
    }
    return new LongPressMenu({favorite, remove});
}

void ChartsAssetCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, cardTop());
    fill.setColorAt(1, cardBottom());
    const QColor border =
        hasFocus() ? themeColor(ColorRole::primary) : roleOrSurface(ColorRole::surfaceContainerHighest);
    painter.setPen(QPen(border, hasFocus() ? 2 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 16, 16);
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(themeColor(ColorRole::onSurface), 20));
        painter.drawRoundedRect(box, 16, 16);
    }

    const QRectF inner = QRectF(rect()).adjusted(12, 12, -12, -12);
    const CryptoCurrency& currency = *m_data.currency;
    qreal x = inner.left();
    const QFont titleFont = kitFont(12, QFont::Medium);
    const QFontMetricsF titleMetrics(titleFont);

    // Top right: the pill; the names keep clear of it.
    qreal pillWidth = 0;
    if (m_data.change) {
        const QString pill = changePillText(m_data.change->percentage, *m_data.change->direction);
        const QSize size = changePillSize(pill);
        pillWidth = size.width();
        paintChangePill(painter,
                        QRectF(inner.right() - size.width(), inner.top(), size.width(), size.height()), pill,
                        *m_data.change->direction);

        const QColor arrowColor = directionColor(*m_data.change->direction);
        const QRectF arrow(x, inner.top() + (titleMetrics.height() - 8) / 2, 8, 8);
        painter.save();
        if (m_data.change->direction == &PriceChangeDirection::down()) {
            painter.translate(arrow.center());
            painter.rotate(180);
            painter.translate(-arrow.center());
        }
        paintTintedSvg(painter, QStringLiteral("assets/new-ui/price_change_arrow.svg"), arrow, arrowColor);
        painter.restore();
        x += 8 + 5;
    }
    const qreal textRight = inner.right() - (pillWidth > 0 ? pillWidth + 6 : 0);
    painter.setFont(titleFont);
    painter.setPen(themeColor(ColorRole::onSurface));
    const QRectF titleBox(x, inner.top(), std::max<qreal>(0, textRight - x), titleMetrics.height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(currency.title().toUpper(), Qt::ElideRight, titleBox.width()));
    const QFont nameFont = kitFont(12, QFont::Normal);
    const QFontMetricsF nameMetrics(nameFont);
    painter.setFont(nameFont);
    painter.setPen(themeColor(ColorRole::onSurfaceVariant));
    const QRectF nameBox(inner.left(), titleBox.bottom() + 2, std::max<qreal>(0, textRight - inner.left()),
                         nameMetrics.height());
    painter.drawText(
        nameBox, Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(currency.fullName().value_or(QString()), Qt::ElideRight, nameBox.width()));

    // Bottom: the icon, and the price with its ticker scaled down to fit beside it.
    const QRectF icon(inner.left(), inner.bottom() - 24, 24, 24);
    paintIconOrLetters(painter, currency.iconPath().value_or(QString()), currency.title().left(2), icon, 9);
    const QFont priceFont = kitFont(20, QFont::Medium);
    const QFontMetricsF priceMetrics(priceFont);
    const QString price = displayedPrice();
    const qreal natural =
        priceMetrics.horizontalAdvance(price) +
        (m_data.fiatTicker.isEmpty() ? 0 : 4 + priceMetrics.horizontalAdvance(m_data.fiatTicker));
    const qreal room = inner.right() - icon.right() - 8;
    const qreal scale = natural > room && natural > 0 ? room / natural : 1.0;
    painter.save();
    painter.translate(inner.right(), icon.center().y());
    painter.scale(scale, scale);
    const qreal baseline = (priceMetrics.ascent() - priceMetrics.descent()) / 2;
    painter.setFont(priceFont);
    qreal right = 0;
    if (!m_data.fiatTicker.isEmpty()) {
        painter.setPen(themeColor(ColorRole::onSurfaceVariant));
        right -= priceMetrics.horizontalAdvance(m_data.fiatTicker);
        painter.drawText(QPointF(right, baseline), m_data.fiatTicker);
        right -= 4;
    }
    painter.setPen(themeColor(ColorRole::onSurface));
    painter.drawText(QPointF(right - priceMetrics.horizontalAdvance(price), baseline), price);
    painter.restore();
}

// ---- ChartsAssetGrid ----

ChartsAssetGrid::ChartsAssetGrid(std::shared_ptr<ChartsBloc> bloc, HomeServices services, QWidget* parent)
    : QWidget(parent), m_bloc(std::move(bloc)), m_services(std::move(services)),
      m_grid(new QGridLayout(this)) {
    setObjectName(QStringLiteral("charts_asset_grid_key"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    QPointer<ChartsAssetGrid> self(this);
    m_subscription = m_bloc->subscribe([self](const ChartsState& state) {
        if (self)
            self->rebuild(state);
    });
    rebuild(m_bloc->state());
}

ChartsAssetGrid::~ChartsAssetGrid() {
    m_bloc->unsubscribe(m_subscription);
}

QList<ChartsAssetCard*> ChartsAssetGrid::cards() const {
    QList<ChartsAssetCard*> out;
    for (LongPressPopupBuilder* holder : m_holders)
        out << static_cast<ChartsAssetCard*>(holder->child());
    return out;
}

LongPressPopupBuilder* ChartsAssetGrid::holderOf(const ChartsAssetCard* card) const {
    for (LongPressPopupBuilder* holder : m_holders)
        if (holder->child() == card)
            return holder;
    return nullptr;
}

int ChartsAssetGrid::heightForWidth(int) const {
    const int rows = int((m_holders.size() + 1) / 2);
    return rows == 0 ? 0 : rows * 105 + (rows - 1) * 10;
}

void ChartsAssetGrid::rebuild(const ChartsState& state) {
    // The card that sent the event may be the one replaced: it goes once its event is over.
    for (LongPressPopupBuilder* holder : m_holders)
        discardWidget(holder);
    m_holders.clear();
    if (state.hasData()) {
        const QList<CryptoCurrency::Ptr> currencies = state.currencies();
        const bool single = currencies.size() == 1;
        const QString ticker = state.isLoaded() ? state.fiatTicker() : QString();
        QPointer<ChartsAssetGrid> self(this);
        for (int i = 0; i < currencies.size(); ++i) {
            const CryptoCurrency::Ptr& c = currencies.at(i);
            ChartsAssetCardData data;
            data.currency = c;
            const auto price = state.isLoaded() ? state.priceFor(c) : std::nullopt;
            data.priceText = price ? priceText(*price) : QStringLiteral("...");
            data.fiatTicker = ticker;
            if (state.isLoaded())
                data.change = state.changeDataFor(c);
            data.pinned = CryptoCurrencyPtrEqual{}(c, state.pinnedCurrency);
            data.lastCurrency = single;
            auto* card = new ChartsAssetCard(std::move(data), m_bloc, [self](ChartsAssetCard* from) {
                if (self)
                    self->openSheet(from);
            });
            QPointer<ChartsAssetCard> cardRef(card);
            auto* holder = new LongPressPopupBuilder(
                card, [cardRef]() -> LongPressMenu* { return cardRef ? cardRef->makeMenu() : nullptr; },
                card->menuFooter(), false, this);
            m_grid->addWidget(holder, i / 2, i % 2);
            m_holders << holder;
        }
    }
    // The page scrolls, not the grid: it is as tall as its rows.
    setFixedHeight(heightForWidth(width()));
}

void ChartsAssetGrid::openSheet(ChartsAssetCard* card) {
    const CryptoCurrency::Ptr currency = card->data().currency;
    const std::weak_ptr<ChartsBloc> weak = m_bloc;
    ChartModal::show(this, currency, card->data().pinned, m_bloc, m_services, [weak, currency](bool pin) {
        if (!pin)
            return;
        if (const auto bloc = weak.lock(); bloc && !bloc->isClosed())
            bloc->add(ChartsBloc::CurrencyPinned{currency});
    });
}

} // namespace qv::newui
