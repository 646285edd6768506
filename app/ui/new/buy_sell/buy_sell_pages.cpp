#include "ui/new/buy_sell/buy_sell_pages.h"

#include "l10n/texts.h"
#include "app_core/exception_handler.h"
#include "settings/fiat_currency.h"
#include "settings/material_theme.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/token_image_widget.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/kit/currency_symbol_text.h"
#include "ui/new/kit/floating_amount_input.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/money_text.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/pickers/currency_picker_sheet.h"
#include "ui/new/pickers/fiat_currency_picker_sheet.h"

#include <qvreactive/scheduler.h>

#include <QEvent>
#include <QCoroSignal>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace qv::newui {

namespace {

constexpr int kSide = 18;

QColor role(kit::ColorRole r) {
    return themeColor(r);
}

bool darkTheme() {
    return kit::ThemeX::currentTheme().isDark();
}

QString quoteIcon(const Quote& quote) {
    return darkTheme() ? quote.darkIconPath() : quote.lightIconPath();
}

QWidget* image(const QString& path, int size, std::optional<QColor> tint = std::nullopt,
               const QString& name = {}, kit::WebImageLoaderPtr loader = nullptr) {
    kit::QovaImageOptions options;
    options.width = size;
    options.height = size;
    options.color = tint;
    options.webImageLoader = std::move(loader);
    auto* view = new kit::QovaImageWidget(path, options);
    view->setFixedSize(size, size);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!name.isEmpty())
        view->setObjectName(name);
    return view;
}

QLabel* centredLabel(const QString& text, qreal size, int weight, const QColor& color, const QString& name) {
    QLabel* label = kitLabel(text, size, weight, color, name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The flow's pages sit on a vertical gradient with rounded top corners. Painted, not styled: a style
// sheet on the page would take their own colours from the rows of the kit's lists.
class GradientPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* page = static_cast<QWidget*>(watched);
            QPainter painter(page);
            painter.setRenderHint(QPainter::Antialiasing);
            QLinearGradient gradient(0, 0, 0, page->height());
            gradient.setColorAt(0, role(kit::ColorRole::surface));
            gradient.setColorAt(1, role(kit::ColorRole::surfaceContainer));
            QPainterPath shape;
            const QRectF box(page->rect());
            constexpr qreal radius = 18;
            shape.moveTo(box.left(), box.bottom());
            shape.lineTo(box.left(), box.top() + radius);
            shape.quadTo(box.topLeft(), QPointF(box.left() + radius, box.top()));
            shape.lineTo(box.right() - radius, box.top());
            shape.quadTo(box.topRight(), QPointF(box.right(), box.top() + radius));
            shape.lineTo(box.bottomRight());
            shape.closeSubpath();
            painter.fillPath(shape, gradient);
        }
        return false;
    }
};

void gradientSurface(QWidget* page) {
    page->installEventFilter(new GradientPainter(page));
}

ModernButton* barButton(KitIcon icon, const QString& label, const QString& name,
                        std::function<void()> onPressed) {
    ModernButtonOptions options;
    options.icon = std::move(icon);
    options.semanticLabel = label;
    options.iconColor = role(kit::ColorRole::onSurfaceVariant);
    options.onPressed = std::move(onPressed);
    auto* button = new ModernButton(ModalTopBar::kSlot, options);
    button->setObjectName(name);
    return button;
}

// A page of the flow: its bar (with the back arrow) over a body that fills the rest.
ModalTopBar* frame(QWidget* page, const QString& title, QWidget* body, QWidget* leading) {
    ModalTopBarOptions bar;
    bar.leadingWidget = leading;
    auto* topBar = new ModalTopBar(title, bar);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(topBar);
    outer->addWidget(body, 1);
    gradientSurface(page);
    return topBar;
}

QWidget* backButton(QWidget* page) {
    QPointer<QWidget> held(page);
    return barButton(KitIcon::backIos(), S::current().seed_alert_back(),
                     page->objectName() + QStringLiteral("_back"), [held] {
                         if (held)
                             popPageOf(held);
                     });
}

// Puts a freshly built body in place of the old one, which goes once the current handler is done.
QWidget* replaceBody(QWidget* holder, QWidget* old, QWidget* fresh) {
    holder->layout()->addWidget(fresh);
    // A layout shows a widget added to a shown parent only on a later turn; the page shows it now.
    if (holder->isVisible())
        fresh->show();
    if (old) {
        holder->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    return fresh;
}

QWidget* holderOf(QWidget* parentLayoutOwner) {
    auto* holder = new QWidget(parentLayoutOwner);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return holder;
}

QScrollArea* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    content->setAutoFillBackground(false);
    area->setWidget(content);
    return area;
}

// The failed state of the quotes: the warning, the title and the view model's message.
QWidget* failure(const QString& title, const QString& message, const QString& name) {
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(kSide, 0, kSide, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(image(QStringLiteral("assets/new-ui/warning.svg"), 48, role(kit::ColorRole::error)), 0,
                      Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(centredLabel(title, 20, 500, role(kit::ColorRole::onSurface),
                                   QStringLiteral("buy_sell_failure_title")));
    column->addSpacing(10);
    column->addWidget(centredLabel(message, 14, 400, role(kit::ColorRole::onSurfaceVariant),
                                   QStringLiteral("buy_sell_failure_message")));
    column->addStretch();
    return box;
}

QString moneyLine(const Money& amount, int fractionDigits) {
    return amount.toLocalStringWithSymbol(fractionDigits, QLocale().name());
}

QString cryptoFullName(const CryptoCurrency* currency) {
    return currency && currency->fullName() ? *currency->fullName() : QString();
}

QWidget* amountCell(const std::optional<Money>& amount, const std::optional<Money>& fiat) {
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("buy_sell_quote_amounts"));
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(8, 0, 0, 0);
    column->setSpacing(4);
    MoneyTextOptions crypto;
    crypto.fractionalDigits = 8;
    QWidget* top = MoneyText::optional(amount, crypto);
    top->setObjectName(QStringLiteral("buy_sell_quote_amount"));
    if (auto* label = qobject_cast<QLabel*>(top)) {
        label->setFont(kitFont(14, 500));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    column->addWidget(top, 0, Qt::AlignRight);
    if (fiat) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addStretch();
        const QColor dim = role(kit::ColorRole::onSurfaceVariant);
        line->addWidget(
            kitLabel(QStringLiteral("= "), 12, 400, dim, QStringLiteral("buy_sell_quote_fiat_sign")));
        MoneyTextOptions two;
        two.fractionalDigits = 2;
        auto* fiatText = new MoneyText(*fiat, two);
        fiatText->setObjectName(QStringLiteral("buy_sell_quote_fiat"));
        fiatText->setFont(kitFont(12, 400));
        QPalette palette = fiatText->palette();
        palette.setColor(QPalette::WindowText, dim);
        fiatText->setPalette(palette);
        line->addWidget(fiatText);
        column->addLayout(line);
    }
    return cell;
}

kit::ListItemRegularRow quoteListItem(BuySellViewModelInterface& viewModel,
                                      const std::shared_ptr<Quote>& quote, std::function<void()> onTap,
                                      kit::WebImageLoaderPtr loader) {
    kit::ListItemRegularRow row;
    const QString providerTitle = quote->provider() ? quote->provider()->title() : QString();
    row.key = providerTitle;
    const std::optional<QString> ramp = quote->rampName();
    row.label = ramp && !ramp->isEmpty() ? *ramp : providerTitle;
    if (ramp && !ramp->isEmpty())
        row.labelSuffix = providerTitle;
    const QStringList badges = quote->badges();
    if (!badges.isEmpty()) {
        row.subtitle = badges.join(QStringLiteral(" - "));
        row.subtitleColor = role(kit::ColorRole::primary);
    }
    row.leadingIconPath = quoteIcon(*quote);
    row.webImageLoader = std::move(loader);
    row.leadingIconSize = 32;
    const std::optional<Money> amount = viewModel.amountForQuote(*quote);
    const std::optional<Money> fiat = viewModel.fiatAmountForQuote(*quote);
    row.trailingView = [amount, fiat](QWidget* parent) {
        QWidget* cell = amountCell(amount, fiat);
        cell->setParent(parent);
        return cell;
    };
    row.showArrow = false;
    row.onTap = std::move(onTap);
    return row;
}

void pushPage(QWidget* from, PageBuilder builder) {
    if (Navigator* navigator = navigatorOf(from))
        navigator->push(handleRouteWithPlatformAwareness(std::move(builder)));
}

// Tells a waiting coroutine that a condition of the view model now holds.
class Settled : public QObject {
    Q_OBJECT
public:
    void fire() { Q_EMIT settled(); }
Q_SIGNALS:
    void settled();
};

QCoro::Task<> until(std::function<bool()> condition) {
    if (condition())
        co_return;
    Settled signal;
    reactive::Disposer waiting = reactive::when(
        condition, [&signal] { QTimer::singleShot(0, &signal, [&signal] { signal.fire(); }); });
    auto fired = qCoro(&signal, &Settled::settled);
    co_await fired;
}

// ---- the selector's buttons and the amount page's pieces ----

// A tappable card, by mouse or keyboard: a selector button, a preset amount or the custom cell, a
// currency box.
class TapCard : public QFrame {
public:
    enum class Look { outlined, gradient, plain };
    TapCard(const QString& name, std::function<void()> onTap, int radius, Look look)
        : m_onTap(std::move(onTap)) {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_StyledBackground);
        const QString container = role(kit::ColorRole::surfaceContainer).name();
        const QString background =
            look == Look::gradient
                ? QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
                      .arg(role(kit::ColorRole::surfaceContainerHigh).name(), container)
                : container;
        const QString border =
            look == Look::plain ? QStringLiteral("transparent") : role(kit::ColorRole::outlineVariant).name();
        setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: %3px; background: %4; }"
                                     "#%1:focus { border: 2px solid %5; }")
                          .arg(name, border, QString::number(radius), background,
                               role(kit::ColorRole::primary).name()));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
             event->key() == Qt::Key_Space) &&
            m_onTap)
            m_onTap();
        else
            QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// The selector's choice: the icon, then the title over the description.
QWidget* selectorButton(const QString& title, const QString& description, const QString& iconPath,
                        const QString& name, std::function<void()> onTap) {
    auto* card = new TapCard(name, std::move(onTap), 16, TapCard::Look::outlined);
    card->setAccessibleName(title);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(20);
    row->addWidget(image(iconPath, 55, role(kit::ColorRole::onSurfaceVariant)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addStretch();
    texts->addWidget(
        kitLabel(title, 16, 500, role(kit::ColorRole::onSurface), QStringLiteral("selector_title")));
    QLabel* desc = kitLabel(description, 12, 400, role(kit::ColorRole::onSurfaceVariant),
                            QStringLiteral("selector_description"));
    desc->setWordWrap(true);
    texts->addWidget(desc);
    texts->addStretch();
    row->addLayout(texts, 1);
    return card;
}

// The drop-down arrow turned upside down, as the pickers draw it.
class TurnedArrow : public QWidget {
public:
    TurnedArrow() {
        setObjectName(QStringLiteral("buy_sell_picker_arrow"));
        setFixedSize(8, 8);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width(), height());
        painter.rotate(180);
        paintTintedSvg(painter, QStringLiteral("assets/new-ui/dropdown_arrow.svg"), QRectF(rect()),
                       role(kit::ColorRole::primary));
    }
};

QWidget* amountPill(const std::optional<Money>& amount, bool loading, const QString& name,
                    std::function<void()> onTap) {
    auto* card = new TapCard(name, std::move(onTap), 18, TapCard::Look::gradient);
    card->setFixedHeight(105);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    column->addStretch();
    if (loading) {
        auto* spinner = new kit::BusySpinner(20, kit::ColorRole::primary);
        spinner->setObjectName(QStringLiteral("buy_sell_amount_spinner"));
        column->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (amount) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addStretch();
        MoneyTextOptions options;
        options.showSymbol = false;
        auto* text = new MoneyText(*amount, options);
        text->setObjectName(QStringLiteral("buy_sell_amount_value"));
        text->setFont(kitFont(18, 600));
        line->addWidget(text);
        line->addWidget(kitLabel(amount->currency() ? amount->currency()->symbol() : QString(), 18, 600,
                                 role(kit::ColorRole::onSurfaceVariant),
                                 QStringLiteral("buy_sell_amount_symbol")));
        line->addStretch();
        column->addLayout(line);
        card->setAccessibleName(amount->toString());
    } else {
        column->addWidget(centredLabel(S::current().custom(), 18, 600, role(kit::ColorRole::primary),
                                       QStringLiteral("buy_sell_custom_title")));
        column->addSpacing(2);
        column->addWidget(centredLabel(S::current().enter_amount(), 12, 400,
                                       role(kit::ColorRole::onSurfaceVariant),
                                       QStringLiteral("buy_sell_custom_subtitle")));
        card->setAccessibleName(S::current().custom());
    }
    column->addStretch();
    return card;
}

// The label over a box with the currency's picture, name and symbol, and the turned arrow.
QWidget* currencyPickerPill(const QString& label, const CryptoCurrency::Ptr& crypto, const FiatCurrency* fiat,
                            const QString& name, std::function<void()> onTap) {
    auto* pill = new QWidget;
    pill->setObjectName(name);
    auto* column = new QVBoxLayout(pill);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(kitLabel(label, 14, 400, role(kit::ColorRole::onSurfaceVariant),
                               QStringLiteral("buy_sell_picker_label")));
    auto* box = new TapCard(name + QStringLiteral("_box"), std::move(onTap), 18, TapCard::Look::plain);
    box->setFixedHeight(62);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    QString fullName;
    QString symbol;
    if (crypto) {
        row->addWidget(new kit::TokenChainDisplay(crypto, 30));
        fullName = crypto->fullName().value_or(crypto->title());
    } else if (fiat) {
        QLabel* flag =
            kitLabel(fiat->flag(), 24, 400, role(kit::ColorRole::onSurface), QStringLiteral("buy_sell_flag"));
        flag->setFixedWidth(30);
        flag->setAlignment(Qt::AlignCenter);
        const QList<uint> points = fiat->flag().toUcs4();
        if (!points.isEmpty() && !flag->fontMetrics().inFontUcs4(points.front())) {
            // Without a font that draws flags: the currency's flag picture, as the fiat picker shows it.
            flag->setText(QString());
            kit::QovaImageOptions options;
            options.width = 28;
            options.height = 20;
            options.errorWidget = [] { return new QWidget; };
            auto* picture = new kit::QovaImageWidget(fiat->iconPath(), options, flag);
            picture->setGeometry(1, 0, 28, 20);
            flag->setFixedHeight(20);
        }
        row->addWidget(flag);
        fullName = fiat->fullName().isEmpty() ? fiat->symbol() : fiat->fullName();
        symbol = fiat->symbol();
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addStretch();
    names->addWidget(
        kitLabel(fullName, 14, 500, role(kit::ColorRole::onSurface), QStringLiteral("buy_sell_picker_name")));
    if (crypto) {
        auto* sym = new CurrencySymbolText(crypto);
        sym->setObjectName(QStringLiteral("buy_sell_picker_symbol"));
        sym->setFont(kitFont(12, 400));
        QPalette palette = sym->palette();
        palette.setColor(QPalette::WindowText, role(kit::ColorRole::onSurfaceVariant));
        sym->setPalette(palette);
        names->addWidget(sym);
    } else {
        names->addWidget(kitLabel(symbol, 12, 400, role(kit::ColorRole::onSurfaceVariant),
                                  QStringLiteral("buy_sell_picker_symbol")));
    }
    names->addStretch();
    row->addLayout(names, 1);
    row->addWidget(new TurnedArrow);
    column->addWidget(box);
    return pill;
}

} // namespace

// ---- texts ----

QString buySellPageTitle(BuySellPageMode mode, const CryptoCurrency* currency) {
    return (mode == BuySellPageMode::buy ? S::current().buy() : S::current().sell()) +
           QLatin1Char(' ') + cryptoFullName(currency);
}

QString buySellAmountPageTitle(const BuySellViewModelInterface& viewModel) {
    if (viewModel.pageMode() == BuySellPageMode::buy)
        return S::current().buy();
    const std::vector<CryptoCurrency::Ptr> offered = viewModel.cryptoCurrencies();
    if (offered.size() == 1 && offered.front() && offered.front()->fullName())
        return S::current().sell() + QLatin1Char(' ') + *offered.front()->fullName();
    return S::current().sell();
}

std::optional<QString> quoteLimitsText(const QuoteLimits& limits) {
    if (!limits.max || !std::isfinite(*limits.max))
        return std::nullopt;
    const auto decimal = [](double value) {
        QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
        if (!text.contains(QLatin1Char('.')))
            text += QStringLiteral(".0");
        return text;
    };
    return decimal(limits.min.value_or(0)) + QStringLiteral(" - ") + decimal(*limits.max);
}

std::optional<QString> quotePaymentMethodText(const Quote& quote) {
    if (const std::optional<QString> title = paymentTypeTitle(quote.paymentType());
        title && !title->isEmpty())
        return title;
    const std::optional<QString> custom = quote.customPaymentMethodType();
    if (custom && !custom->isEmpty())
        return custom;
    return std::nullopt;
}

CryptoCurrency::Ptr fiatMoneyCurrency(const FiatCurrency& fiat) {
    // One object per code: amounts of the same fiat currency compare as the same currency.
    static std::map<QString, CryptoCurrency::Ptr> made;
    CryptoCurrency::Ptr& entry = made[fiat.raw()];
    if (!entry) {
        CryptoCurrency::Fields fields;
        fields.title = fiat.symbol();
        fields.name = fiat.raw().toLower();
        fields.fullName = fiat.fullName();
        fields.decimals = fiat.decimals();
        fields.enabled = true;
        entry = std::make_shared<CryptoCurrency>(std::move(fields));
    }
    return entry;
}

// ---- the selector ----

BuySellSelectorModal::BuySellSelectorModal(Opener openAmountPage, QWidget* parent)
    : QWidget(parent), m_openAmountPage(std::move(openAmountPage)) {
    setObjectName(QStringLiteral("buy_sell_selector"));
    gradientSurface(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addWidget(kitLabel(S::current().buy_or_sell(), 20, 500, role(kit::ColorRole::onSurface),
                               QStringLiteral("buy_sell_selector_title")));
    QLabel* description =
        kitLabel(S::current().buy_or_sell_desc(), 12, 400,
                 role(kit::ColorRole::onSurfaceVariant), QStringLiteral("buy_sell_selector_desc"));
    description->setWordWrap(true);
    column->addWidget(description);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(
        selectorButton(S::current().buy_crypto(), S::current().buy_crypto_desc(),
                       QStringLiteral("assets/new-ui/plus.svg"), QStringLiteral("buy_sell_selector_buy"),
                       [this] { choose(BuySellPageMode::buy); }));
    buttons->addWidget(
        selectorButton(S::current().sell_crypto(), S::current().sell_crypto_desc(),
                       QStringLiteral("assets/new-ui/sell.svg"), QStringLiteral("buy_sell_selector_sell"),
                       [this] { choose(BuySellPageMode::sell); }));
    column->addLayout(buttons);
    column->addStretch(1);
}

void BuySellSelectorModal::choose(BuySellPageMode mode) {
    // The flow opens over the window once this sheet is gone.
    const Opener open = m_openAmountPage;
    ModalSheet* sheet = ModalSheet::of(this);
    QPointer<QWidget> over(sheet && sheet->parentWidget() ? sheet->parentWidget() : window());
    if (sheet)
        sheet->close();
    QTimer::singleShot(0, qApp, [open, over, mode] {
        if (open && over)
            open(over, mode);
    });
}

// ---- the amount page ----

NewBuySellAmountPage::NewBuySellAmountPage(std::shared_ptr<BuySellViewModelInterface> viewModel,
                                           BuySellFlowServices services, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_services(std::move(services)) {
    setObjectName(QStringLiteral("buy_sell_amount_page"));
    gradientSurface(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* barHolder = holderOf(this);
    outer->addWidget(barHolder);
    auto* body = new QWidget;
    m_bodies = new QStackedLayout(body);
    m_bodies->setStackingMode(QStackedLayout::StackOne);
    outer->addWidget(body, 1);

    // Presets, rebuilt on the values they show.
    auto* presetPage = new QWidget;
    presetPage->setObjectName(QStringLiteral("buy_sell_presets_page"));
    new QVBoxLayout(presetPage);
    presetPage->layout()->setContentsMargins(0, 0, 0, 0);
    m_bodies->addWidget(scrolling(presetPage));

    // The typed amount.
    auto* custom = new QWidget;
    custom->setObjectName(QStringLiteral("buy_sell_custom_input"));
    auto* customColumn = new QVBoxLayout(custom);
    customColumn->setContentsMargins(kSide, 0, kSide, kSide);
    customColumn->setSpacing(0);
    customColumn->addStretch(2);
    auto* inputHolder = holderOf(custom);
    customColumn->addWidget(inputHolder);
    // The amount message while the typed text is no amount.
    m_amountError = centredLabel(QString(), 14, 500, role(kit::ColorRole::error),
                                 QStringLiteral("buy_sell_amount_error"));
    m_amountError->hide();
    customColumn->addWidget(m_amountError);
    customColumn->addSpacing(8);
    QLabel* approx = centredLabel(QStringLiteral(" "), 18, 600, role(kit::ColorRole::onSurfaceVariant),
                                  QStringLiteral("buy_sell_crypto_estimate"));
    approx->setWordWrap(false);
    // Keeps its place while empty.
    auto* approxEffect = new QGraphicsOpacityEffect(approx);
    approx->setGraphicsEffect(approxEffect);
    customColumn->addWidget(approx);
    customColumn->addStretch(3);
    m_continue = new NewPrimaryButton(S::current().continue_text(), role(kit::ColorRole::primary),
                                      role(kit::ColorRole::onPrimary), [this] {
                                          // A text that is no amount is named again, not sent on.
                                          if (showAmountError()) {
                                              m_input->field()->setFocus();
                                              return;
                                          }
                                          ExceptionHandler::runGuarded(navigateToProviders());
                                      });
    m_continue->setObjectName(QStringLiteral("buy_sell_continue"));
    customColumn->addWidget(m_continue);
    m_bodies->addWidget(custom);

    const auto makeInput = [this, inputHolder] {
        const FiatCurrency* fiat = m_viewModel->fiatCurrency.get();
        if (m_input) {
            m_input->hide();
            m_input->deleteLater();
        }
        m_input =
            new FloatingAmountInput(fiat ? fiatMoneyCurrency(*fiat) : nullptr, [this](const QString& typed) {
                // The field keeps the text as typed; the view model is given amounts only.
                const QString text = showAmountError() ? QString() : typed;
                if (m_viewModel->pageMode() == BuySellPageMode::sell)
                    m_viewModel->setCryptoAmountFromFiat(text);
                else
                    ExceptionHandler::runGuarded(m_viewModel->changeFiatAmount(text));
                // Enabled for any text, so that Continue can say what is wrong with one.
                m_continue->setDisabledState(typed.isEmpty());
            });
        m_input->setObjectName(QStringLiteral("buy_sell_amount_input"));
        m_continue->setDisabledState(true);
        inputHolder->layout()->addWidget(m_input);
        showAmountError();
    };

    m_disposers.push_back(reactive::autorun([this, barHolder] {
        const QString title = buySellAmountPageTitle(*m_viewModel);
        QString bottom;
        if (m_customMode.get()) {
            const std::optional<QString> max = m_viewModel->maxFiatAmount();
            const FiatCurrency* fiat = m_viewModel->fiatCurrency.get();
            if (max)
                bottom =
                    QStringLiteral("Up to ~") + *max + QLatin1Char(' ') + (fiat ? fiat->raw() : QString());
        }
        ModalTopBarOptions options;
        options.bottomText = bottom;
        QPointer<NewBuySellAmountPage> self(this);
        options.leadingWidget = barButton(KitIcon::close(), S::current().close(),
                                          QStringLiteral("buy_sell_amount_close"), [self] {
                                              if (!self)
                                                  return;
                                              if (ModalSheet* sheet = ModalSheet::of(self))
                                                  sheet->close();
                                              else
                                                  popPageOf(self);
                                          });
        auto* bar = new ModalTopBar(title, options);
        bar->setObjectName(QStringLiteral("buy_sell_amount_bar"));
        m_bar = static_cast<ModalTopBar*>(replaceBody(barHolder, m_bar, bar));
    }));
    m_disposers.push_back(reactive::autorun([this] { rebuildPresets(); }));
    m_disposers.push_back(reactive::autorun([this, approx, approxEffect] {
        const QString amount = m_viewModel->cryptoAmount.get();
        const CryptoCurrency::Ptr crypto = m_viewModel->cryptoCurrency.get();
        approx->setText(QStringLiteral("\u2248 ") + amount + QLatin1Char(' ') +
                        (crypto ? m_viewModel->cryptoSymbol(*crypto) : QString()));
        approxEffect->setOpacity(amount.isEmpty() ? 0 : 1);
    }));
    m_disposers.push_back(reactive::autorun([this] {
        const bool busy = m_busy.get();
        m_continue->setLoading(busy);
    }));
    m_disposers.push_back(reactive::reaction([this] { return m_viewModel->fiatCurrency.get(); },
                                             [makeInput](const FiatCurrency*) { makeInput(); },
                                             {.fireImmediately = true}));
    m_continue->setDisabledState(true);
    m_disposers.push_back(
        reactive::reaction([this] { return m_customMode.get(); },
                           [this](bool custom) {
                               // A cross-fade from the presets to the typed amount.
                               m_bodies->setCurrentIndex(custom ? 1 : 0);
                               QWidget* shownBody = m_bodies->currentWidget();
                               auto* effect = new QGraphicsOpacityEffect(shownBody);
                               shownBody->setGraphicsEffect(effect);
                               auto* fade = new QPropertyAnimation(effect, "opacity", shownBody);
                               fade->setDuration(animationMs(300));
                               fade->setStartValue(0.0);
                               fade->setEndValue(1.0);
                               connect(fade, &QPropertyAnimation::finished, shownBody,
                                       [shownBody] { shownBody->setGraphicsEffect(nullptr); });
                               fade->start(QAbstractAnimation::DeleteWhenStopped);
                               if (custom && m_input)
                                   m_input->field()->setFocus();
                           }));

    // The flow starts with the fourth preset and its quotes; "All Payment Methods" is chosen once the
    // methods are in.
    const QStringList presets = m_viewModel->defaultAmounts();
    if (presets.size() > 3)
        ExceptionHandler::runGuarded(m_viewModel->changeFiatAmount(presets.at(3)));
    ExceptionHandler::runGuarded(m_viewModel->calculateBestRate());
    m_methodsLoaded =
        reactive::when([this] { return m_viewModel->paymentMethodState.get() == BuySellStateKind::loaded; },
                       [this] { selectAllPaymentMethods(); });
}

NewBuySellAmountPage::~NewBuySellAmountPage() {
    m_methodsLoaded = {};
    m_disposers.clear();
}

bool NewBuySellAmountPage::showAmountError() {
    const std::optional<QString> error = m_input ? m_input->amountError() : std::nullopt;
    m_amountError->setText(error.value_or(QString()));
    m_amountError->setAccessibleName(error ? S::current().amount() + *error : QString());
    m_amountError->setVisible(error.has_value());
    return error.has_value();
}

QLineEdit* NewBuySellAmountPage::customField() const {
    return m_input ? m_input->field() : nullptr;
}

void NewBuySellAmountPage::selectAllPaymentMethods() {
    for (const PaymentMethod& method : m_viewModel->paymentMethods.get()) {
        if (method.paymentType == PaymentType::all) {
            m_viewModel->selectedPaymentMethod.set(method);
            return;
        }
    }
}

void NewBuySellAmountPage::rebuildPresets() {
    const QStringList presets = m_viewModel->defaultAmounts();
    const QString current = m_viewModel->fiatAmount.get();
    const bool busy = m_busy.get();
    const bool several = m_viewModel->hasMultipleCurrencies();
    const bool sell = m_viewModel->pageMode() == BuySellPageMode::sell;
    const CryptoCurrency::Ptr crypto = m_viewModel->cryptoCurrency.get();
    const FiatCurrency* fiat = m_viewModel->fiatCurrency.get();

    auto* scroll = static_cast<QScrollArea*>(m_bodies->widget(0));
    auto* holder = scroll->widget();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kSide, 8, kSide, kSide);
    column->setSpacing(24);
    QPointer<NewBuySellAmountPage> self(this);
    if (several)
        column->addWidget(currencyPickerPill(sell ? S::current().sell() : S::current().buy(), crypto,
                                             nullptr, QStringLiteral("buy_sell_crypto_picker"), [self] {
                                                 if (self)
                                                     self->selectCryptoCurrency();
                                             }));
    column->addWidget(currencyPickerPill(sell ? S::current().receive() : S::current().purchase_with(),
                                         nullptr, fiat, QStringLiteral("buy_sell_fiat_picker"), [self] {
                                             if (self)
                                                 self->selectFiatCurrency();
                                         }));
    column->addWidget(
        kitLabel(sell ? S::current().choose_amount_to_sell() : S::current().choose_amount_to_buy(), 14,
                 400, role(kit::ColorRole::onSurfaceVariant), QStringLiteral("buy_sell_choose_amount")));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(16);
    for (int i = 0; i <= presets.size(); ++i) {
        const bool customCell = i == presets.size();
        const QString preset = customCell ? QString() : presets.at(i);
        std::optional<Money> amount;
        if (!customCell && fiat)
            amount = Money::tryParse(preset, fiatMoneyCurrency(*fiat));
        QWidget* pill = amountPill(amount, busy && !customCell && preset == current,
                                   customCell ? QStringLiteral("buy_sell_preset_custom")
                                              : QStringLiteral("buy_sell_preset_") + preset,
                                   [self, preset] {
                                       if (self)
                                           ExceptionHandler::runGuarded(self->choosePreset(preset));
                                   });
        grid->addWidget(pill, i / 2, i % 2);
    }
    column->addLayout(grid);
    column->addStretch(1);
    content->setObjectName(QStringLiteral("buy_sell_presets"));
    replaceBody(holder, m_presets, content);
    m_presets = content;
}

QCoro::Task<> NewBuySellAmountPage::choosePreset(QString preset) {
    QPointer<NewBuySellAmountPage> self(this);
    const std::shared_ptr<BuySellViewModelInterface> viewModel = m_viewModel;
    // The awaited tasks are named: this compiler destroys a temporary of an awaited expression twice.
    if (preset.isEmpty()) {
        QCoro::Task<> emptied = viewModel->changeFiatAmount(QString());
        co_await emptied;
        if (!self)
            co_return;
        self->m_customMode.set(true);
        if (self->m_input)
            self->m_input->field()->setFocus();
        co_return;
    }
    if (viewModel->pageMode() == BuySellPageMode::sell)
        viewModel->setCryptoAmountFromFiat(preset);
    else {
        QCoro::Task<> changed = viewModel->changeFiatAmount(preset);
        co_await changed;
    }
    if (self) {
        QCoro::Task<> moving = self->navigateToProviders();
        co_await moving;
    }
}

QCoro::Task<> NewBuySellAmountPage::navigateToProviders() {
    if (m_busy.get())
        co_return;
    QPointer<NewBuySellAmountPage> self(this);
    const std::shared_ptr<BuySellViewModelInterface> viewModel = m_viewModel;
    const BuySellFlowServices services = m_services;
    m_busy.set(true);
    try {
        const std::function<bool()> settled = [viewModel] {
            const BuySellStateKind state = viewModel->paymentMethodState.get();
            return state == BuySellStateKind::loaded || state == BuySellStateKind::failed;
        };
        QCoro::Task<> waiting = until(settled);
        co_await waiting;
        if (viewModel->paymentMethodState.get() == BuySellStateKind::failed) {
            if (self)
                kit::showPopUp(
                    [](QWidget* window) -> QDialog* {
                        const QString key = QStringLiteral("buy_sell_methods_failed_ok");
                        auto* alert = new kit::AlertWithOneAction(
                            window,
                            [] {
                                const S& s = S::current();
                                return kit::AlertTexts{s.failed_to_load_payment_methods(),
                                                       s.please_try_again_later(), {}, s.ok()};
                            },
                            {}, true, key);
                        kit::closeOnPress(alert, key);
                        return alert;
                    },
                    self);
        } else {
            for (const PaymentMethod& method : viewModel->paymentMethods.get()) {
                if (method.paymentType == PaymentType::all) {
                    viewModel->selectedPaymentMethod.set(method);
                    break;
                }
            }
            // The providers' page opens while the quotes load.
            ExceptionHandler::runGuarded(viewModel->calculateBestRate());
            if (self)
                pushPage(self, [viewModel, services](QWidget* parent) {
                    return new BuySellProviderPage(viewModel, services, parent);
                });
        }
    } catch (...) {
        if (self)
            self->m_busy.set(false);
        throw;
    }
    if (self)
        self->m_busy.set(false);
}

void NewBuySellAmountPage::selectCryptoCurrency() {
    CurrencyPickerArgs args;
    args.selectedCurrency = m_viewModel->cryptoCurrency.get();
    args.currencies = m_viewModel->activeWalletCurrencies();
    const std::weak_ptr<BuySellViewModelInterface> weak = m_viewModel;
    args.symbolFor = [weak](const CryptoCurrency& currency) {
        const auto viewModel = weak.lock();
        return viewModel ? viewModel->cryptoSymbol(currency) : currency.title();
    };
    args.onSelected = [weak](const CryptoCurrency::Ptr& currency) {
        if (const auto viewModel = weak.lock())
            viewModel->changeCryptoCurrency(currency);
    };
    if (ModalSheet* sheet = CurrencyPickerSheet::show(this, std::move(args))) {
        sheet->setDragDismissible(false);
        sheet->setBarrierDismissible(false);
    }
}

void NewBuySellAmountPage::selectFiatCurrency() {
    FiatPickerArgs args;
    args.selectedFiat = m_viewModel->fiatCurrency.get();
    const std::weak_ptr<BuySellViewModelInterface> weak = m_viewModel;
    args.onSelected = [weak](const FiatCurrency& currency) {
        if (const auto viewModel = weak.lock())
            viewModel->changeFiatCurrency(&currency);
    };
    FiatCurrencyPickerSheet::show(this, std::move(args));
}

// ---- the providers ----

BuySellProviderPage::BuySellProviderPage(std::shared_ptr<BuySellViewModelInterface> viewModel,
                                         BuySellFlowServices services, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_services(std::move(services)) {
    setObjectName(QStringLiteral("buy_sell_provider_page"));
    auto* holder = new QWidget;
    new QVBoxLayout(holder);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
    ModalTopBar* bar =
        frame(this, buySellPageTitle(m_viewModel->pageMode(), m_viewModel->cryptoCurrency.get().get()),
              holder, backButton(this));
    m_autorun = reactive::autorun([this, bar] {
        bar->setTitle(buySellPageTitle(m_viewModel->pageMode(), m_viewModel->cryptoCurrency.get().get()));
        rebuild();
    });
}

void BuySellProviderPage::rebuild() {
    QWidget* holder = static_cast<QWidget*>(layout()->itemAt(1)->widget());
    const BuySellQuoteState state = m_viewModel->buySellQuotState.get();
    QWidget* fresh = nullptr;
    if (state.kind == BuySellStateKind::failed) {
        fresh = failure(S::current().could_not_load_quotes(), state.message,
                        QStringLiteral("buy_sell_quotes_failed"));
    } else if (state.kind == BuySellStateKind::loading) {
        fresh = new QWidget;
        fresh->setObjectName(QStringLiteral("buy_sell_quotes_loading"));
        auto* column = new QVBoxLayout(fresh);
        column->addStretch();
        auto* line = new QHBoxLayout;
        line->addStretch();
        line->addWidget(new kit::BusySpinner(16, kit::ColorRole::onSurfaceVariant));
        line->addSpacing(8);
        line->addWidget(kitLabel(S::current().loading_rates(), 14, 400,
                                 role(kit::ColorRole::onSurfaceVariant),
                                 QStringLiteral("buy_sell_loading_rates")));
        line->addStretch();
        column->addLayout(line);
        column->addStretch();
    } else {
        const std::optional<PaymentMethod> method = m_viewModel->selectedPaymentMethod.get();
        const std::vector<std::shared_ptr<Quote>> recommended = m_viewModel->sortedRecommendedQuotes.get();
        const std::vector<std::shared_ptr<Quote>> others = m_viewModel->sortedQuotes.get();
        const bool more = m_moreOptions.get();
        QPointer<BuySellProviderPage> self(this);
        const std::shared_ptr<BuySellViewModelInterface> viewModel = m_viewModel;
        const BuySellFlowServices services = m_services;

        kit::ListItemRegularRow methodRow;
        methodRow.key = QStringLiteral("payment method");
        methodRow.label = S::current().payment_method();
        methodRow.trailingText = method ? method->title : QString();
        methodRow.onTap = [self, viewModel, loader = services.webImageLoader] {
            if (self)
                pushPage(self, [viewModel, loader](QWidget* parent) {
                    return new BuySellPaymentMethodPage(viewModel, loader, parent);
                });
        };
        QList<kit::ListItem> providers;
        const auto quoteRow = [&](const std::shared_ptr<Quote>& quote) {
            return quoteListItem(*m_viewModel, quote, [self, viewModel, services, quote] {
                if (!self)
                    return;
                viewModel->changeOption(quote);
                pushPage(self, [viewModel, services](QWidget* parent) {
                    return new BuySellConfirmationPage(viewModel, services, parent);
                });
            }, services.webImageLoader);
        };
        for (const std::shared_ptr<Quote>& quote : recommended)
            providers.push_back(quoteRow(quote));
        if (!others.empty()) {
            providers.push_back(
                kit::ListItemDropdown{QStringLiteral("more options"), S::current().more_options(), [self] {
                                          if (self)
                                              self->m_moreOptions.set(!self->m_moreOptions.get());
                                      }});
            if (more)
                for (const std::shared_ptr<Quote>& quote : others)
                    providers.push_back(quoteRow(quote));
        }
        kit::NewListSections::Sections sections;
        sections.push_back({QString(), {methodRow}});
        sections.push_back({S::current().available_providers(), providers});
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(kSide, 8, kSide, kSide);
        column->setSpacing(0);
        auto* list = new kit::NewListSections(sections, {}, {}, true);
        column->addWidget(list);
        column->addStretch(1);
        QScrollArea* area = scrolling(content);
        area->setObjectName(QStringLiteral("buy_sell_quotes"));
        fresh = area;
        if (ModalSheet* sheet = ModalSheet::of(this))
            sheet->lendScrollTo(area);
    }
    m_body = replaceBody(holder, m_body, fresh);
}

// ---- the payment methods ----

BuySellPaymentMethodPage::BuySellPaymentMethodPage(std::shared_ptr<BuySellViewModelInterface> viewModel,
                                                   kit::WebImageLoaderPtr webImageLoader, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_webImageLoader(std::move(webImageLoader)) {
    setObjectName(QStringLiteral("buy_sell_payment_method_page"));
    auto* holder = new QWidget;
    new QVBoxLayout(holder);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
    frame(this, S::current().payment_method(), holder, backButton(this));
    m_autorun = reactive::autorun([this] { rebuild(); });
}

void BuySellPaymentMethodPage::rebuild() {
    QWidget* holder = static_cast<QWidget*>(layout()->itemAt(1)->widget());
    const std::vector<PaymentMethod> methods = m_viewModel->paymentMethods.get();
    const std::optional<PaymentMethod> selected = m_viewModel->selectedPaymentMethod.get();
    const bool dark = darkTheme();
    QPointer<BuySellPaymentMethodPage> self(this);
    const std::shared_ptr<BuySellViewModelInterface> viewModel = m_viewModel;
    QList<kit::ListItem> rows;
    for (const PaymentMethod& method : methods) {
        kit::ListItemRegularRow row;
        row.key = method.title;
        row.label = method.title;
        row.leadingIconPath = dark ? method.darkIconPath : method.lightIconPath;
        row.webImageLoader = m_webImageLoader;
        if (method.isMonochrome)
            row.leadingIconRole = kit::ColorRole::onSurfaceVariant;
        row.showArrow = false;
        if (selected && *selected == method)
            row.trailingView = [](QWidget* parent) {
                QWidget* check =
                    image(QStringLiteral("assets/new-ui/check.svg"), 16, role(kit::ColorRole::primary),
                          QStringLiteral("buy_sell_method_selected"));
                check->setParent(parent);
                return check;
            };
        else
            row.trailingView = [](QWidget* parent) {
                auto* space = new QWidget(parent);
                space->setFixedSize(16, 16);
                return space;
            };
        row.onTap = [self, viewModel, method] {
            viewModel->changeOption(method);
            // The providers' page shows the new quotes loading.
            ExceptionHandler::runGuarded(viewModel->calculateBestRate());
            if (self)
                popPageOf(self);
        };
        rows.push_back(row);
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kSide, 8, kSide, kSide);
    column->addWidget(new kit::NewListSections({{QString(), rows}}));
    column->addStretch(1);
    QScrollArea* area = scrolling(content);
    area->setObjectName(QStringLiteral("buy_sell_methods"));
    m_body = replaceBody(holder, m_body, area);
}

// ---- the confirmation ----

BuySellConfirmationPage::BuySellConfirmationPage(std::shared_ptr<BuySellViewModelInterface> viewModel,
                                                 BuySellFlowServices services, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_services(std::move(services)) {
    setObjectName(QStringLiteral("buy_sell_confirmation_page"));
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, kSide);
    column->setSpacing(0);
    auto* proceed = new NewPrimaryButton(S::current().proceed(), role(kit::ColorRole::primary),
                                         role(kit::ColorRole::onPrimary), [this] { confirm(); });
    proceed->setObjectName(QStringLiteral("buy_sell_proceed"));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(kSide, 0, kSide, 0);
    bottom->addWidget(proceed);
    column->addLayout(bottom);
    ModalTopBar* bar =
        frame(this, buySellPageTitle(m_viewModel->pageMode(), m_viewModel->cryptoCurrency.get().get()),
              holder, backButton(this));
    m_autorun = reactive::autorun([this, bar] {
        bar->setTitle(buySellPageTitle(m_viewModel->pageMode(), m_viewModel->cryptoCurrency.get().get()));
        rebuild();
    });
}

void BuySellConfirmationPage::rebuild() {
    auto* holder = static_cast<QWidget*>(layout()->itemAt(1)->widget());
    auto* column = static_cast<QVBoxLayout*>(holder->layout());
    const QString fiatAmount = m_viewModel->fiatAmount.get();
    const FiatCurrency* fiat = m_viewModel->fiatCurrency.get();
    const std::shared_ptr<Quote> quote = m_viewModel->selectedQuote.get();
    const QColor text = role(kit::ColorRole::onSurface);
    const QColor dim = role(kit::ColorRole::onSurfaceVariant);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("buy_sell_confirmation_body"));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 16, 0, 16);
    body->setSpacing(0);
    body->addWidget(centredLabel(fiatAmount + QLatin1Char(' ') + (fiat ? fiat->raw() : QString()), 32, 600,
                                 text, QStringLiteral("buy_sell_confirmation_fiat")));
    if (quote)
        if (const std::optional<Money> amount = m_viewModel->amountForQuote(*quote)) {
            body->addSpacing(4);
            body->addWidget(centredLabel(QStringLiteral("\u2248 ") + moneyLine(*amount, 8), 16, 500, dim,
                                         QStringLiteral("buy_sell_confirmation_crypto")));
        }
    body->addSpacing(24);
    if (quote) {
        QList<kit::ListItem> rows;
        kit::ListItemRegularRow provider;
        provider.key = QStringLiteral("provider");
        provider.label = S::current().provider();
        provider.showArrow = false;
        const std::optional<QString> ramp = quote->rampName();
        const QString providerName =
            ramp && !ramp->isEmpty() ? *ramp : (quote->provider() ? quote->provider()->title() : QString());
        const QString iconPath = quoteIcon(*quote);
        provider.trailingView = [iconPath, providerName, dim, loader = m_services.webImageLoader](QWidget* parent) {
            auto* cell = new QWidget(parent);
            auto* line = new QHBoxLayout(cell);
            // Ends where the other rows' values end.
            line->setContentsMargins(0, 0, 8, 0);
            line->setSpacing(8);
            line->addWidget(image(iconPath, 24, std::nullopt, {}, loader));
            line->addWidget(
                kitLabel(providerName, 14, 500, dim, QStringLiteral("buy_sell_confirmation_provider")));
            return cell;
        };
        rows.push_back(provider);
        if (const std::optional<QString> method = quotePaymentMethodText(*quote)) {
            kit::ListItemRegularRow row;
            row.key = QStringLiteral("payment method");
            row.label = S::current().payment_method();
            row.trailingText = *method;
            row.showArrow = false;
            rows.push_back(row);
        }
        kit::ListItemRegularRow rate;
        rate.key = QStringLiteral("rate");
        rate.label = S::current().rate();
        rate.trailingText = quote->topLeftSubTitle();
        rate.showArrow = false;
        rows.push_back(rate);
        if (const std::optional<QString> limits = quoteLimitsText(quote->limits())) {
            kit::ListItemRegularRow row;
            row.key = QStringLiteral("limits");
            row.label = QStringLiteral("Limits");
            row.trailingText = *limits;
            row.showArrow = false;
            rows.push_back(row);
        }
        auto* listLine = new QHBoxLayout;
        listLine->setContentsMargins(kSide, 0, kSide, 0);
        listLine->addWidget(new kit::NewListSections({{QString(), rows}}));
        body->addLayout(listLine);
    }
    body->addStretch(1);
    if (m_body) {
        column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    column->insertWidget(0, content, 1);
    if (holder->isVisible())
        content->show();
    m_body = content;
}

void BuySellConfirmationPage::confirm() {
    const std::shared_ptr<BuySellViewModelInterface> viewModel = m_viewModel;
    const BuySellFlowServices services = m_services;
    QPointer<Navigator> root = services.rootNavigator ? services.rootNavigator() : nullptr;
    if (ModalSheet* sheet = ModalSheet::of(this))
        sheet->close();
    else
        popPageOf(this);
    if (!root)
        return;
    // On the next turn, once the sheet is gone; the hand-over page cannot be left by a back request.
    QTimer::singleShot(0, root, [root, viewModel, services] {
        if (!root)
            return;
        PageRoute route = handleRouteWithPlatformAwareness([viewModel, services](QWidget* parent) {
            return new BuySellRedirectingPage(viewModel, services.scheduler, parent, services.webImageLoader);
        });
        route.surface = true;
        route.onBackRequest = [] { return false; };
        root->push(std::move(route));
    });
}

// ---- the hand-over ----

BuySellRedirectingPage::BuySellRedirectingPage(std::shared_ptr<BuySellViewModelInterface> viewModel,
                                               reactive::Scheduler* scheduler, QWidget* parent,
                                               kit::WebImageLoaderPtr webImageLoader)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_webImageLoader(std::move(webImageLoader)) {
    setObjectName(QStringLiteral("buy_sell_redirecting_page"));
    gradientSurface(this);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, kSide);
    m_autorun = reactive::autorun([this] { rebuild(); });
    QPointer<BuySellRedirectingPage> self(this);
    const auto launch = [self] {
        if (!self)
            return;
        // After the next frame: the page is drawn before the provider's page takes over.
        QTimer::singleShot(0, self, [self] {
            if (self)
                ExceptionHandler::runGuarded(self->m_viewModel->launchTrade(self));
        });
        self->m_closeShown.set(true);
    };
    if (reactive::Scheduler* clock = scheduler ? scheduler : reactive::defaultScheduler())
        clock->schedule(std::chrono::milliseconds(kLaunchDelayMs), launch);
    else
        QTimer::singleShot(kLaunchDelayMs, this, launch);
}

void BuySellRedirectingPage::rebuild() {
    const BuySellQuoteState state = m_viewModel->buySellQuotState.get();
    const bool closeShown = m_closeShown.get();
    const std::shared_ptr<Quote> quote = m_viewModel->selectedQuote.get();
    const FiatCurrency* fiat = m_viewModel->fiatCurrency.get();
    const QString fiatAmount = m_viewModel->fiatAmount.get();
    const bool failed = state.kind == BuySellStateKind::failed;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("buy_sell_redirecting_body"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (failed) {
        column->addWidget(failure(S::current().could_not_proceed_with_trade(), state.message,
                                  QStringLiteral("buy_sell_trade_failed")),
                          1);
    } else {
        auto* middle = new QVBoxLayout;
        middle->setContentsMargins(kSide, 0, kSide, 0);
        middle->setSpacing(0);
        middle->addStretch();
        if (quote)
            middle->addWidget(
                image(quoteIcon(*quote), 64, std::nullopt, QStringLiteral("buy_sell_redirect_icon"), m_webImageLoader), 0,
                Qt::AlignHCenter);
        middle->addSpacing(24);
        const QString providerTitle = quote && quote->provider() ? quote->provider()->title() : QString();
        middle->addWidget(
            centredLabel(QStringLiteral("Connecting you to ") + providerTitle + QStringLiteral("..."), 20,
                         500, role(kit::ColorRole::onSurface), QStringLiteral("buy_sell_connecting")));
        middle->addSpacing(10);
        QString line = fiatAmount + QLatin1Char(' ') + (fiat ? fiat->raw() : QString());
        if (quote)
            if (const std::optional<Money> amount = m_viewModel->amountForQuote(*quote))
                line += QStringLiteral(" \u2192 ") + moneyLine(*amount, 8);
        middle->addWidget(centredLabel(line, 14, 400, role(kit::ColorRole::onSurfaceVariant),
                                       QStringLiteral("buy_sell_redirect_amounts")));
        middle->addStretch();
        column->addLayout(middle, 1);
    }
    if (closeShown || failed) {
        auto* close = new NewPrimaryButton(S::current().close(), role(kit::ColorRole::primary),
                                           role(kit::ColorRole::onPrimary), [this] { popPageOf(this); });
        close->setObjectName(QStringLiteral("buy_sell_redirect_close"));
        auto* bottom = new QHBoxLayout;
        bottom->setContentsMargins(kSide, 0, kSide, 0);
        bottom->addWidget(close);
        column->addLayout(bottom);
    }
    m_body = replaceBody(this, m_body, content);
}

// ---- the flow ----

ModalNavigator* openBuySellFlow(QWidget* context, PageBuilder firstPage) {
    ModalNavigator* made = nullptr;
    showModalSheet(context, [&](ModalSheet& sheet) -> QWidget* {
        QPointer<ModalSheet> held(&sheet);
        // The flow's pages push their routes themselves; any name is a route it does not have.
        const RouteGenerator routes = [](const RouteSettings& settings) {
            return handleRouteWithPlatformAwareness(
                [name = settings.name](QWidget* parent) { return makeNoRoutePage(name, parent); });
        };
        made = new ModalNavigator(std::move(firstPage), routes, ModalHeightModes::fullScreen, [held] {
            if (held)
                held->close();
        });
        return made;
    });
    return made;
}

ModalNavigator* openBuySellFlow(QWidget* context, std::shared_ptr<BuySellViewModelInterface> viewModel,
                                BuySellFlowServices services) {
    return openBuySellFlow(context, [viewModel, services](QWidget* parent) {
        return new NewBuySellAmountPage(viewModel, services, parent);
    });
}

void BuySellSelectorModal::retranslate() {
    const S& s = S::current();
    if (auto* title = findChild<QLabel*>(QStringLiteral("buy_sell_selector_title")))
        title->setText(s.buy_or_sell());
    if (auto* description = findChild<QLabel*>(QStringLiteral("buy_sell_selector_desc")))
        description->setText(s.buy_or_sell_desc());
    const struct {
        const char* name;
        QString title;
        QString description;
    } choices[] = {{"buy_sell_selector_buy", s.buy_crypto(), s.buy_crypto_desc()},
                   {"buy_sell_selector_sell", s.sell_crypto(), s.sell_crypto_desc()}};
    for (const auto& choice : choices) {
        QWidget* card = findChild<QWidget*>(QLatin1String(choice.name));
        if (!card)
            continue;
        card->setAccessibleName(choice.title);
        if (auto* title = card->findChild<QLabel*>(QStringLiteral("selector_title")))
            title->setText(choice.title);
        if (auto* description = card->findChild<QLabel*>(QStringLiteral("selector_description")))
            description->setText(choice.description);
    }
}

void BuySellSelectorModal::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void NewBuySellAmountPage::retranslate() {
    // The bar and the presets follow the table in their autoruns.
    m_continue->setText(S::current().continue_text());
    showAmountError();
}

void NewBuySellAmountPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void BuySellConfirmationPage::retranslate() {
    // The rows follow the table in the page's autorun.
    if (auto* proceed = findChild<NewPrimaryButton*>(QStringLiteral("buy_sell_proceed")))
        proceed->setText(S::current().proceed());
}

void BuySellConfirmationPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui

#include "buy_sell_pages.moc"
