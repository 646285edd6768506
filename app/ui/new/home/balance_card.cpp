#include "ui/new/home/balance_card.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "core/amount_text.h"
#include "core_services/service_registry.h"
#include "dashboard/dashboard_view_model.h"
#include "dashboard/dex_navigation.h"
#include "l10n/texts.h"
#include "proxies/proxy_globals.h"
#include "settings/settings_store.h"
#include "ui/new/home/home_fade.h"
#include "ui/new/home/home_painting.h"
#include "ui/new/kit/kit_style.h"

#include <haptics/haptics.h>

#include <QCoroFuture>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>

#include <cmath>

namespace qv::newui {

namespace {

QColor argb(Argb value) {
    return QColor::fromRgba(value);
}

QPointF alignmentPoint(GradientAlignment a, const QRectF& r) {
    switch (a) {
    case GradientAlignment::topLeft:
        return r.topLeft();
    case GradientAlignment::topCenter:
        return {r.center().x(), r.top()};
    case GradientAlignment::bottomCenter:
        return {r.center().x(), r.bottom()};
    case GradientAlignment::bottomRight:
        return r.bottomRight();
    }
    return r.topLeft();
}

} // namespace

QBrush cardGradientBrush(const CardGradient& g, const QRectF& box) {
    if (g.colors.empty())
        return QBrush(Qt::darkGray);
    QLinearGradient gradient(alignmentPoint(g.begin, box), alignmentPoint(g.end, box));
    const auto& colors = g.colors;
    for (std::size_t i = 0; i < colors.size(); ++i)
        gradient.setColorAt(colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1), argb(colors[i]));
    return QBrush(gradient);
}

namespace {

void paintActionIcon(QPainter& p, BalanceCardAction::Icon icon, const QRectF& box, const QColor& color) {
    p.save();
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    const qreal h = box.height() / 2 - 1;
    switch (icon) {
    case BalanceCardAction::Icon::arrowDown:
        p.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
        p.drawPolyline(QPolygonF{
            {c.x() - h * 0.7, c.y() + h * 0.3}, {c.x(), c.y() + h}, {c.x() + h * 0.7, c.y() + h * 0.3}});
        break;
    case BalanceCardAction::Icon::arrowUp:
        p.drawLine(QPointF(c.x(), c.y() + h), QPointF(c.x(), c.y() - h));
        p.drawPolyline(QPolygonF{
            {c.x() - h * 0.7, c.y() - h * 0.3}, {c.x(), c.y() - h}, {c.x() + h * 0.7, c.y() - h * 0.3}});
        break;
    case BalanceCardAction::Icon::chevronForward:
        p.drawPolyline(
            QPolygonF{{c.x() - h * 0.4, c.y() - h}, {c.x() + h * 0.5, c.y()}, {c.x() - h * 0.4, c.y() + h}});
        break;
    }
    p.restore();
}

// An action pill: accent at alpha 75, the label then the icon.
class PillButton : public QPushButton {
public:
    PillButton(BalanceCardAction action, const CardColorCombination& colors, QWidget* parent)
        : QPushButton(parent), m_action(std::move(action)), m_colors(colors) {
        setObjectName(QStringLiteral("balance_card_action_") + m_action.label.toLower());
        setAccessibleName(m_action.label);
        setCursor(Qt::PointingHandCursor);
        trackKeyboardFocus(this);
        const QFontMetrics fm(kitFont(16, QFont::Normal));
        setFixedSize(10 + fm.horizontalAdvance(m_action.label) + 6 + int(std::ceil(m_action.iconSize)) + 5,
                     std::max(fm.height(), int(m_action.iconSize)) + 10);
        connect(this, &QPushButton::clicked, this, [this] {
            if (m_action.onTap)
                m_action.onTap();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        const QRectF r = rect();
        pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(pill, withAlpha(argb(m_colors.accentColor), isDown() ? 110 : 75));
        p.setFont(kitFont(16, QFont::Normal));
        p.setPen(argb(m_colors.primaryColor));
        const int labelWidth = p.fontMetrics().horizontalAdvance(m_action.label);
        // Right to left the label starts at the right edge and the icon follows it on its left.
        const bool mirrored = isRightToLeft();
        const qreal labelX = mirrored ? r.width() - 10 - labelWidth - 1 : 10;
        const qreal iconX = mirrored ? labelX - 6 - m_action.iconSize + 1 : 10 + labelWidth + 6;
        p.drawText(QRectF(labelX, 0, labelWidth + 1, r.height()), Qt::AlignVCenter, m_action.label);
        paintActionIcon(p, m_action.icon,
                        QRectF(iconX, (r.height() - m_action.iconSize) / 2, m_action.iconSize, m_action.iconSize),
                        argb(m_colors.secondaryColor));
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(argb(m_colors.primaryColor), 2));
            p.drawPath(pill);
        }
    }

private:
    BalanceCardAction m_action;
    CardColorCombination m_colors;
};

// The three dots of the front card.
class MenuButton : public QPushButton {
public:
    explicit MenuButton(QWidget* parent) : QPushButton(parent) {
        setObjectName(BalanceCard::menuKey());
        setFixedSize(40, 40);
        setAccessibleName(QStringLiteral("Menu"));
        setCursor(Qt::PointingHandCursor);
        trackKeyboardFocus(this);
    }
    QColor tint;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintTintedSvg(p, QStringLiteral("assets/new-ui/3dots_vertical.svg"), QRectF(8, 8, 24, 24), tint);
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(tint, 2));
            p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
    }
};

QString moneyText(const Money& money) {
    return money.toStringWithPrecision(money.decimals(), std::nullopt, true);
}

} // namespace

// ---- BalanceCardData ----

QString BalanceCardData::shownAssetText() const {
    const QString text = showCombinedBalance ? fiatCurrencyTitle : assetTitle;
    return capitalizeAssetTitle ? text.toUpper() : text.toLower();
}

QString BalanceCardData::shownTitle() const {
    return showCombinedBalance ? S::current().wallet_balance() : title;
}

QString BalanceCardData::mainAmount() const {
    if (showCombinedBalance)
        return fiatText;
    if (!balanceText.isEmpty())
        return balanceText;
    return accountBalance ? moneyText(*accountBalance) : QString();
}

QString BalanceCardData::secondLine() const {
    return showCombinedBalance ? assetTitle + QLatin1Char(' ') + balanceText : fiatText;
}

bool BalanceCardData::hasMenuButton() const {
    return design.imagePath != QLatin1String(specialArtwork);
}

bool BalanceCardData::topBlockEmpty() const {
    return !accountBalance && shownTitle().isEmpty() && balanceText.isEmpty() && fiatText.isEmpty() &&
           shownAssetText().isEmpty();
}

// ---- BalanceCard ----

BalanceCard::BalanceCard(QWidget* parent)
    : QWidget(parent), m_front(new Tween(this, 80, 0)), m_menu(new MenuButton(this)),
      m_longPress(new QTimer(this)) {
    setObjectName(QStringLiteral("balance_card"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    trackKeyboardFocus(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(CardsView::kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        Q_EMIT longPressed();
    });
    connect(m_menu, &QPushButton::clicked, this, [this] {
        if (m_data.onMenuTap)
            m_data.onMenuTap();
    });
}

void BalanceCard::setData(BalanceCardData data) {
    m_data = std::move(data);
    for (QPushButton* pill : m_pills)
        delete pill;
    m_pills.clear();
    for (const BalanceCardAction& action : m_data.actions)
        m_pills.push_back(new PillButton(action, m_data.design.colorCombination, this));
    static_cast<MenuButton*>(m_menu)->tint = argb(m_data.design.colorCombination.secondaryColor);
    m_front->setTarget(m_data.isSelected ? 1 : 0);
    placeChildren();
    update();
}

double BalanceCard::frontShown() const {
    return m_front->value();
}

void BalanceCard::setScale(double scale) {
    m_scale = scale;
    placeChildren();
    update();
}

void BalanceCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        placeChildren();
        for (QPushButton* pill : m_pills)
            pill->update();
        update();
    }
}

void BalanceCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void BalanceCard::placeChildren() {
    // Only the front card takes clicks on its parts; the cards behind are covered but for a strip.
    const bool front = m_data.isSelected;
    const bool menu = front && m_data.hasMenuButton() && m_data.onMenuTap;
    m_menu->setVisible(menu);
    // Right to left the card is laid out as its mirror: the menu at the left, the pills from the right.
    const bool mirrored = isRightToLeft();
    m_menu->move(mirrored ? 8 : width() - 8 - m_menu->width(), 8);
    const double margin = width() * 0.05;
    double x = margin;
    for (QPushButton* pill : m_pills) {
        pill->setVisible(front);
        pill->move(int(mirrored ? width() - x - pill->width() : x), int(height() - margin - pill->height()));
        x += pill->width() + 10;
    }
}

void BalanceCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect());
    const qreal radius = m_data.cornerRadius * m_scale;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    const CardDesign& design = m_data.design;
    p.fillPath(shape, cardGradientBrush(design.gradient, box));
    if (design.backgroundType == CardDesignBackgroundTypes::svgFull) {
        QSvgRenderer art(QStringLiteral(":/") + design.imagePath);
        if (art.isValid()) {
            p.save();
            p.setClipPath(shape);
            art.setAspectRatioMode(Qt::IgnoreAspectRatio);
            art.render(&p, box);
            p.restore();
        }
    }
    p.setPen(QPen(QColor::fromRgba(0x44FFFFFF), 1));
    p.drawPath([&] {
        QPainterPath inner;
        inner.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        return inner;
    }());

    p.scale(m_scale, m_scale);
    const double w = m_data.width;
    const double h = m_data.height();
    const double margin = w * 0.05;
    const CardColorCombination& c = design.colorCombination;
    const QColor text = argb(c.primaryColor);
    const QColor secondary = argb(c.secondaryColor);
    // Where a piece `width` wide that starts at `x` from the leading edge is drawn: right to left the
    // pieces keep their order from the right edge, the texts themselves unchanged.
    const bool mirrored = isRightToLeft();
    const auto at = [&](double x, double width) { return mirrored ? w - x - width : x; };
    double y = margin;
    if (!m_data.topBlockEmpty()) {
        const QString title = m_data.shownTitle();
        if (!title.isEmpty() || m_data.accountBalance) {
            p.setFont(kitFont(14, QFont::Medium));
            const QFontMetrics fm = p.fontMetrics();
            double x = margin;
            if (m_data.accountNumber) {
                p.setPen(withAlpha(text, 128));
                const QString number = QString::number(*m_data.accountNumber) + QLatin1Char('.');
                p.drawText(QPointF(at(x, fm.horizontalAdvance(number)), y + fm.ascent()), number);
                x += fm.horizontalAdvance(number) + 4;
            }
            const double right = w - margin - (m_data.isSelected && m_menu->isVisible() ? 40 : 0);
            QString amount;
            const double front = m_front->value();
            if (m_data.accountBalance && front < 1)
                amount = moneyText(*m_data.accountBalance);
            const double amountWidth = amount.isEmpty() ? 0 : fm.horizontalAdvance(amount) + 8;
            p.setPen(m_data.showCombinedBalance ? withAlpha(text, 128) : text);
            const QString shownTitle =
                fm.elidedText(title, Qt::ElideRight, int(std::max(0.0, right - x - amountWidth)));
            p.drawText(QPointF(at(x, fm.horizontalAdvance(shownTitle)), y + fm.ascent()), shownTitle);
            if (!amount.isEmpty()) {
                p.setOpacity(1 - front);
                p.setPen(text);
                const double amountAdvance = fm.horizontalAdvance(amount);
                p.drawText(QPointF(at(right - amountAdvance, amountAdvance), y + fm.ascent()), amount);
                p.setOpacity(1);
            }
            y += fm.height() + 6;
        }
        if (const double front = m_front->value(); front > 0) {
            p.setOpacity(front);
            const QFont amountFont = kitFont(28, QFont::Medium, -0.4);
            const QFont assetFont = kitFont(28, QFont::Normal);
            const QFontMetrics am(amountFont);
            const QFontMetrics as(assetFont);
            const QString asset = m_data.shownAssetText();
            const double room = w - 2 * margin;
            const QString amount = am.elidedText(
                m_data.mainAmount(), Qt::ElideRight,
                int(std::max(0.0, room - (asset.isEmpty() ? 0 : as.horizontalAdvance(asset) + 8))));
            p.setFont(amountFont);
            p.setPen(text);
            p.drawText(QPointF(at(margin, am.horizontalAdvance(amount)), y + am.ascent()), amount);
            if (!asset.isEmpty()) {
                p.setFont(assetFont);
                p.setPen(secondary);
                p.drawText(QPointF(at(margin + am.horizontalAdvance(amount) + 8, as.horizontalAdvance(asset)),
                                   y + am.ascent()),
                           asset);
            }
            p.setOpacity(1);
            y += am.height() + 2;
        }
        // Behind the front card only the title row shows; a line below it would be cut by the card above.
        const QString second = m_data.isSelected ? m_data.secondLine().trimmed() : QString();
        if (!second.isEmpty()) {
            p.setFont(kitFont(15, QFont::Normal));
            p.setPen(secondary);
            const QFontMetrics fm = p.fontMetrics();
            const QString shownSecond = fm.elidedText(second, Qt::ElideRight, int(w - 2 * margin));
            p.drawText(QPointF(at(margin, fm.horizontalAdvance(shownSecond)), y + fm.ascent()), shownSecond);
        }
    }
    if (design.backgroundType == CardDesignBackgroundTypes::svgIcon) {
        const double side = w * 0.15;
        const QRectF icon(at(w - margin - side, side), h - margin - side, side, side);
        if (design.iconKeepsColors) {
            // In its own colours; some of these are pictures rather than drawings.
            paintAssetImage(p, design.imagePath, icon);
        } else {
            paintTintedSvg(p, design.imagePath, icon, withAlpha(argb(c.accentColor), 84));
        }
    }
    if (!m_data.isSelected) {
        // The pills of a card behind are drawn, not offered.
        double x = margin;
        for (const BalanceCardAction& action : m_data.actions) {
            const QFontMetrics fm(kitFont(16, QFont::Normal));
            const double pw = 10 + fm.horizontalAdvance(action.label) + 6 + action.iconSize + 5;
            const double ph = std::max<double>(fm.height(), action.iconSize) + 10;
            QPainterPath pill;
            pill.addRoundedRect(QRectF(at(x, pw), h - margin - ph, pw, ph), ph / 2, ph / 2);
            p.fillPath(pill, withAlpha(argb(c.accentColor), 75));
            x += pw + 10;
        }
    }
    if (hasKeyboardFocus(this) && hasFocus()) {
        p.resetTransform();
        p.setPen(QPen(text, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), radius, radius);
    }
}

void BalanceCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_longPressed = false;
        m_longPress->start();
    }
    QWidget::mousePressEvent(event);
}

void BalanceCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    m_longPress->stop();
    if (event->button() == Qt::LeftButton && wasPressed && !m_longPressed &&
        rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

void BalanceCard::keyPressEvent(QKeyEvent* event) {
    // Enter or Space taps; the context-menu key stands for the long press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        return;
    }
    if (event->key() == Qt::Key_Menu) {
        Q_EMIT longPressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- CardsView ----

CardsView::CardsView(const HomeServices& services, std::function<void()> onOpenAccounts,
                     std::function<void()> onOpenCardCustomizer, QWidget* parent)
    : QWidget(parent), m_services(services), m_viewModel(*services.dashboard),
      m_onOpenAccounts(std::move(onOpenAccounts)), m_onOpenCardCustomizer(std::move(onOpenCardCustomizer)),
      m_height(new Tween(this, 200, 0)) {
    setObjectName(QStringLiteral("home_page_cards_view"));
    m_height->onValue([this](double height) { setFixedHeight(int(std::ceil(height))); });
    setFixedHeight(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const int last = std::max(0, int(m_viewModel.cardOrder.get().size()) - 1);
    m_selectedIndex.set(last);
    m_orderReaction = reactive::reaction(
        [this] {
            std::vector<int> values;
            for (const auto& [position, account] : m_viewModel.cardOrder.get())
                values.push_back(account);
            return values;
        },
        [this](const std::vector<int>& values) { m_selectedIndex.set(std::max(0, int(values.size()) - 1)); });
    m_autorun = reactive::autorun([this] { rebuild(); });
}

CardsView::~CardsView() {
    *m_alive = false;
    m_autorun.dispose();
    m_orderReaction.dispose();
}

bool CardsView::hideAccountInfo() const {
    if (m_viewModel.lightningMode.get())
        return true;
    const auto w = m_viewModel.wallet.get();
    return w && w->type() == WalletType::bitcoin && !m_viewModel.isMultiAccountsEnabled.get();
}

BalanceCard* CardsView::cardAt(int position) const {
    for (const auto& [key, card] : m_cards) {
        if (card && card->property("position").toInt() == position && card->isVisible())
            return card;
    }
    return nullptr;
}

BalanceCardData CardsView::cardData(int position, int accountIndex) const {
    BalanceCardData d;
    BalanceViewModel& balances = m_viewModel.balanceViewModel();
    const bool lightning = m_viewModel.lightningMode.get();
    const bool hidden = hideAccountInfo();
    const auto wallet = m_viewModel.wallet.get();
    const std::optional<BalanceRecord> record = balances.getMainBalanceRecord(lightning);
    d.showCombinedBalance = balances.showCombinedBalance.get();
    if (d.showCombinedBalance) {
        d.fiatText = balances.combinedFiatBalance.get();
    } else {
        d.balanceText = record ? record->availableBalance : QStringLiteral("0");
        QString fiat = QStringLiteral("0.00");
        if (record) {
            fiat.clear();
            if (record->fiatCurrency) {
                const QString amount = record->languageCode ? withLocalSeperator(record->fiatAvailableAmount,
                                                                                 *record->languageCode)
                                                            : record->fiatAvailableAmount;
                fiat = record->fiatCurrency->title() + QLatin1Char(' ') + amount;
            }
        }
        d.fiatText = fiat;
    }
    std::optional<AccountListItem> account;
    if (const auto list = m_viewModel.accountListViewModel.get()) {
        for (const AccountListItem& a : list->accounts()) {
            if (a.id == accountIndex)
                account = a;
        }
    }
    if (account && !hidden) {
        d.title = account->label;
        d.accountBalance = account->balance;
    }
    // The design of the card's account; -2 is the Lightning card's.
    const int designIndex = lightning ? -2 : accountIndex;
    const QList<int> indices = m_viewModel.cardAccountIndices();
    const qsizetype at = indices.indexOf(designIndex);
    const auto& designs = m_viewModel.cardDesigns.values();
    d.design = at >= 0 && std::size_t(at) < designs.size() ? designs.at(std::size_t(at))
                                                           : CardDesign::brandedDesign();
    if (!d.showCombinedBalance) {
        if (record) {
            d.assetTitle = record->formattedAssetTitle;
        } else if (wallet) {
            const auto proxy = m_services.appStore ? m_services.appStore->amountParsingProxy.get() : nullptr;
            const CryptoCurrency::Ptr currency =
                lightning ? CryptoCurrency::deserialize(currency_raw::btcln) : wallet->currency();
            d.assetTitle = proxy && currency ? proxy->getCryptoSymbol(*currency) : QString();
        }
    }
    const FiatCurrency* fiatCurrency = record && record->fiatCurrency
                                           ? record->fiatCurrency
                                           : m_viewModel.settingsStore()->fiatCurrency.get();
    d.fiatCurrencyTitle = fiatCurrency ? fiatCurrency->title() : QString();
    d.capitalizeAssetTitle = true;
    if (wallet && wallet->type() == WalletType::bitcoin) {
        const BitcoinAmountDisplayMode* mode = m_viewModel.settingsStore()->displayAmountsInSatoshi.get();
        if (mode == &BitcoinAmountDisplayMode::sats())
            d.capitalizeAssetTitle = false;
        else if (mode == &BitcoinAmountDisplayMode::lightningSats())
            d.capitalizeAssetTitle = !lightning;
    }
    std::weak_ptr<bool> alive = m_alive;
    QPointer<CardsView> self(const_cast<CardsView*>(this));
    if (lightning) {
        d.actions.push_back({S::current().bitcoin_lightning_deposit(), BalanceCardAction::Icon::arrowDown,
                             [self] {
                                 if (self)
                                     ExceptionHandler::runGuarded(self->depositToL2());
                             },
                             16});
        d.actions.push_back({S::current().bitcoin_lightning_withdraw(), BalanceCardAction::Icon::arrowUp,
                             [self] {
                                 if (self)
                                     ExceptionHandler::runGuarded(self->withdrawFromL2());
                             },
                             16});
    } else if (m_viewModel.isEVMWallet.get() || m_viewModel.isEnabledTradeAction.get()) {
        const bool evm = m_viewModel.isEVMWallet.get();
        d.actions.push_back({S::current().buy(), BalanceCardAction::Icon::chevronForward,
                             [self, evm] {
                                 if (!self)
                                     return;
                                 // The product-token swap and the buy-or-sell chooser are other pages' work.
                                 ServiceRegistry& registry = *self->m_services.registry;
                                 if (evm && registry.isRegistered<DexTradeOpener>(kvnSwapOpenerName()))
                                     (*registry.getNamed<DexTradeOpener>(kvnSwapOpenerName()))(
                                         self, self->m_services.dashboard, true);
                                 else if (evm)
                                     openPageInSheet(self, self->m_services, QStringLiteral("KvnSwapPage"),
                                                     {}, QStringLiteral("/kvn_swap"));
                                 else
                                     openPageInSheet(self, self->m_services,
                                                     QStringLiteral("BuySellSelectorModal"), {},
                                                     QStringLiteral("/buy_sell_selector"));
                             },
                             12});
    }
    d.width = effectiveCardWidth(m_width.get(), true);
    d.cornerRadius = 20;
    d.animationDuration = 150;
    d.isSelected = position == m_selectedIndex.get();
    if (d.isSelected)
        d.onMenuTap = m_onOpenCardCustomizer;
    return d;
}

void CardsView::rebuild() {
    ++m_runs;
    const bool hidden = hideAccountInfo();
    std::vector<int> stack;
    if (hidden) {
        stack = {0};
    } else {
        for (const auto& [position, account] : m_viewModel.cardOrder.get())
            stack.push_back(account);
    }
    const int n = int(stack.size());
    int selected = m_selectedIndex.get();
    if (selected < 0 || selected >= n)
        selected = n - 1;
    if (const auto list = m_viewModel.accountListViewModel.get(); list && !hidden) {
        if (const std::optional<AccountListItem> chosen = list->selectedAccount()) {
            for (int g = 0; g < n; ++g) {
                if (stack[std::size_t(g)] == chosen->id)
                    selected = g;
            }
        }
    }
    reactive::untracked([&] {
        if (selected != m_selectedIndex.get() && n > 0)
            m_selectedIndex.set(selected);
    });
    const double screen = m_width.get();
    const double cardWidth = effectiveCardWidth(screen, true);
    m_stack = stack;
    m_geometry = cardStackGeometry(n, selected, screen, cardWidth);
    std::map<QString, QPointer<BalanceCard>> next;
    const bool balanceHidden = m_viewModel.balanceDisplayMode.get() == &BalanceDisplayMode::hiddenBalance();
    const QString hint =
        balanceHidden ? S::current().long_press_show_balance() : S::current().long_press_hide_balance();
    for (const CardSlot& slot : m_geometry.cards) {
        const int account = stack[std::size_t(slot.position)];
        const QString key = QString::number(slot.position) + QLatin1Char(' ') + QString::number(account);
        QPointer<BalanceCard> card;
        if (auto it = m_cards.find(key); it != m_cards.end() && it->second) {
            card = it->second;
            m_cards.erase(it);
        } else {
            card = new BalanceCard(this);
            const int position = slot.position;
            connect(card, &BalanceCard::tapped, this, [this, position] { onTap(position); });
            connect(card, &BalanceCard::longPressed, this, [this, position] { onLongPress(position); });
        }
        card->setProperty("position", slot.position);
        card->setObjectName(QStringLiteral("balance_card_%1").arg(slot.position));
        BalanceCardData data = cardData(slot.position, account);
        std::optional<AccountListItem> item;
        // The drawn amount is read out with the label, as a sighted user reads it, unless it is hidden.
        const QString label = data.title.isEmpty() || hidden ? S::current().balance() : data.title;
        card->setAccessibleName(
            balanceHidden ? label
                          : QStringLiteral("%1, %2 %3").arg(label, data.mainAmount(), data.shownAssetText()));
        card->setAccessibleDescription(data.isSelected ? hint : QString());
        card->setData(std::move(data));
        card->setScale(slot.scale);
        next[key] = card;
    }
    for (auto& [key, card] : m_cards) {
        if (card)
            card->deleteLater();
    }
    m_cards = std::move(next);
    reactive::untracked([&] { place(animationMs(200) > 0 && isVisible()); });
    // The box is as tall as the stack at this width (a scroll area's layout would ask the hint at
    // another), and grows or shrinks to a new height.
    reactive::untracked([&] { m_height->setTarget(m_geometry.boxHeight); });
}

void CardsView::place(bool animate) {
    const double cardWidth = effectiveCardWidth(m_width.get(), true);
    for (const CardSlot& slot : m_geometry.cards) {
        BalanceCard* card = nullptr;
        for (const auto& [key, c] : m_cards) {
            if (c && c->property("position").toInt() == slot.position)
                card = c;
        }
        if (!card)
            continue;
        const double w = cardWidth * slot.scale;
        const double h = m_geometry.cardHeight * slot.scale;
        // Scaled about the card's centre.
        const QRect target(int(std::round(slot.left + (cardWidth - w) / 2)),
                           int(std::round(slot.top + (m_geometry.cardHeight - h) / 2)), int(std::round(w)),
                           int(std::round(h)));
        if (animate && card->isVisible() && card->geometry() != target) {
            auto* animation = new QPropertyAnimation(card, "geometry", card);
            animation->setDuration(animationMs(200));
            animation->setEasingCurve(QEasingCurve::OutCubic);
            animation->setEndValue(target);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            card->setGeometry(target);
        }
        card->show();
        card->raise();
    }
}

void CardsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_width.get() != width())
        reactive::runInAction([&] { m_width.set(width()); });
}

double CardsView::boxHeight() const {
    return m_height->value();
}

QSize CardsView::sizeHint() const {
    return {375, heightForWidth(375)};
}

int CardsView::heightForWidth(int width) const {
    const int n = int(m_stack.size());
    if (n == 0)
        return 0;
    const double cardHeight = effectiveCardWidth(width, true) * CardStackGeometry::kHeightRatio;
    const double step = n >= 4 ? 5 : 46;
    return int(std::ceil(cardHeight + step * (n - 1)));
}

void CardsView::onTap(int position) {
    const int n = int(m_stack.size());
    if (position < 0 || position >= n)
        return;
    if (m_geometry.compact) {
        if (position != 0 && m_onOpenAccounts)
            m_onOpenAccounts();
        return;
    }
    ExceptionHandler::runGuarded(selectAccount(position, m_stack[std::size_t(position)]));
}

QCoro::Task<void> CardsView::selectAccount(int position, int accountIndex) {
    const auto list = m_viewModel.accountListViewModel.get();
    if (!list || hideAccountInfo())
        co_return;
    std::optional<AccountListItem> account;
    for (const AccountListItem& a : list->accounts()) {
        if (a.id == accountIndex)
            account = a;
    }
    if (!account)
        co_return;
    std::weak_ptr<bool> alive = m_alive;
    co_await list->select(*account);
    if (alive.expired())
        co_return;
    reactive::runInAction([&] { m_selectedIndex.set(position); });
}

void CardsView::onLongPress(int position) {
    if (position == m_selectedIndex.get())
        m_viewModel.balanceViewModel().switchBalanceValue();
    qvhaptics::haptics().impact(qvhaptics::Impact::heavy);
}

void CardsView::openSend(const std::optional<QString>& address, UnspentCoinType coinType,
                         SendPageModes mode) {
    SendPageParams params;
    if (address && !address->isEmpty())
        params.initialPaymentRequest =
            PaymentRequest::fromUri(PaymentRequest::parseUri(QStringLiteral("bitcoin:") + *address));
    params.unspentCoinType = coinType;
    params.mode = mode;
    openPageInSheet(this, m_services, QStringLiteral("NewSendPage"), params, QStringLiteral("/send"), {},
                    blackBarrier(128));
}

QCoro::Task<void> CardsView::depositToL2() {
    std::optional<QString> address;
    const auto wallet = m_viewModel.wallet.get();
    std::weak_ptr<bool> alive = m_alive;
    if (wallet && bitcoin()) {
        try {
            address = co_await bitcoin()->getUnusedSpakDepositAddress(*wallet);
        } catch (const std::exception&) {
            address.reset();
        }
    }
    if (alive.expired())
        co_return;
    openSend(address, UnspentCoinType::nonMweb, SendPageModes::lightningDeposit);
}

QCoro::Task<void> CardsView::withdrawFromL2() {
    std::optional<QString> address;
    const auto wallet = m_viewModel.wallet.get();
    if (wallet && bitcoin()) {
        try {
            address = bitcoin()->getUnusedSegwitAddress(*wallet);
        } catch (const std::exception&) {
            address.reset();
        }
    }
    openSend(address, UnspentCoinType::lightning, SendPageModes::lightningWithdrawal);
    co_return;
}

} // namespace qv::newui
