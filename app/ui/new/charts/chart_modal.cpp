#include "ui/new/charts/chart_modal.h"

#include "app_core/app_store.h"
#include "l10n/texts.h"
#include "send/payment_requests/payment_request.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/charts/chart_views.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace qv::newui {

using kit::ColorRole;

namespace {

// Favorite: white on a red gradient while the currency is the pinned one.
class FavoriteButton : public CoinActionButton {
public:
    FavoriteButton(bool pinned, std::function<void()> onPressed, QWidget* parent)
        : CoinActionButton(QStringLiteral("assets/new-ui/favorite.svg"), S::current().favorite(),
                           std::move(onPressed), ChartModal::favoriteKey(), parent),
          m_pinned(pinned) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!m_pinned) {
            CoinActionButton::paintEvent(event);
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal d = diameter();
        const QRectF circle((width() - d) / 2.0, 0, d, d);
        const bool dark = kit::ThemeX::currentTheme().isDark();
        QLinearGradient gradient(circle.topLeft(), circle.bottomLeft());
        gradient.setColorAt(0, QColor::fromRgba(dark ? 0xFFDF2626 : 0xFFEB5050));
        gradient.setColorAt(1, QColor::fromRgba(dark ? 0xFF980F0F : 0xFFB22B2B));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawEllipse(circle);
        if (isDown() || underMouse()) {
            p.setBrush(withAlpha(Qt::white, isDown() ? 40 : 20));
            p.drawEllipse(circle);
        }
        const qreal icon = std::min<qreal>(28, d * 0.4);
        paintTintedSvg(p, QStringLiteral("assets/new-ui/favorite.svg"),
                       QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
                       Qt::white);
        if (hasKeyboardFocus(this)) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(themeColor(ColorRole::primary), 2));
            p.drawEllipse(circle.adjusted(-2, -2, 2, 2));
        }
        p.setFont(kitFont(13, QFont::Normal));
        p.setPen(themeColor(ColorRole::onSurfaceVariant));
        p.drawText(QRectF(0, d + 8, width(), 18), Qt::AlignHCenter | Qt::AlignTop, label());
    }

private:
    bool m_pinned;
};

// The sheet's close cross, 36 square.
class CloseButton : public QPushButton {
public:
    explicit CloseButton(QWidget* parent) : QPushButton(parent) {
        setObjectName(ChartModal::closeKey());
        setAccessibleName(S::current().close());
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        trackKeyboardFocus(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(roleOrSurface(ColorRole::surfaceContainer));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        KitIcon::close().paint(p, QRectF(rect()).adjusted(10, 10, -10, -10),
                               themeColor(ColorRole::onSurface));
        if (hasKeyboardFocus(this)) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(themeColor(ColorRole::primary), 2));
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

} // namespace

ChartModal::ChartModal(CryptoCurrency::Ptr currency, bool pinned, std::shared_ptr<ChartsBloc> bloc,
                       HomeServices services, std::function<void(bool)> close, QWidget* parent)
    : QWidget(parent), m_currency(std::move(currency)), m_pinned(pinned), m_bloc(std::move(bloc)),
      m_services(std::move(services)), m_close(std::move(close)) {
    setObjectName(key());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 32);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(18, 18, 18, 0);
    auto* closeButton = new CloseButton(this);
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (m_close)
            m_close(false);
    });
    top->addWidget(closeButton);
    top->addStretch(1);
    column->addLayout(top);

    ChartHeaderOptions options;
    options.chartHeight = 220;
    options.verticalPadding = 32;
    options.centred = true;
    options.compact = false;
    m_header = new ChartHeader(m_currency, options, m_bloc, this);
    column->addWidget(m_header);
    column->addSpacing(48);

    m_actions = new QHBoxLayout;
    const QScreen* screen = QWidget::screen();
    const int gap = int(std::lround((screen ? screen->size().width() : 1000) * 0.05));
    m_actions->setSpacing(std::clamp(gap, 12, 40));
    buildActions();
    column->addLayout(m_actions);
}

void ChartModal::buildActions() {
    QHBoxLayout* actions = m_actions;
    while (QLayoutItem* item = actions->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    actions->addStretch(1);
    if (canOpenBuySell()) {
        actions->addWidget(new CoinActionButton(
            QStringLiteral("assets/new-ui/plus.svg"), S::current().buy(),
            [this] { openBuySellPage(true); }, buyKey(), this));
        actions->addWidget(new CoinActionButton(
            QStringLiteral("assets/new-ui/sell.svg"), S::current().sell(),
            [this] { openBuySellPage(false); }, sellKey(), this));
    }
    actions->addWidget(new CoinActionButton(
        QStringLiteral("assets/new-ui/exchange.svg"), S::current().swap(), [this] { openSwap(); },
        swapKey(), this));
    actions->addWidget(new FavoriteButton(
        m_pinned,
        [this] {
            if (m_close)
                m_close(true);
        },
        this));
    actions->addStretch(1);
}

void ChartModal::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        if (auto* closeButton = findChild<QPushButton*>(closeKey()))
            closeButton->setAccessibleName(S::current().close());
        buildActions();
    }
    QWidget::changeEvent(event);
}

bool ChartModal::canOpenBuySell() const {
    const auto wallet = m_services.appStore ? m_services.appStore->wallet.get() : nullptr;
    return wallet && wallet->balance.contains(m_currency);
}

void ChartModal::openBuySellPage(bool buy) {
    // The flow opens over the window the chart sheet covers, once the sheet is gone.
    const HomeServices services = m_services;
    const CryptoCurrency::Ptr currency = m_currency;
    ModalSheet* sheet = ModalSheet::of(this);
    QPointer<QWidget> context(sheet ? sheet->parentWidget() : window());
    if (m_close)
        m_close(false);
    if (context)
        openPageInSheet(context, services, QStringLiteral("NewBuySellAmountPage"),
                        std::pair<bool, CryptoCurrency::Ptr>{buy, currency},
                        QStringLiteral("/buy_sell_page"));
}

void ChartModal::openSwap() {
    // Over the chart sheet, with the currency as the swap's initial one.
    openPageInSheet(this, m_services, QStringLiteral("NewSwapPage"),
                    std::pair<std::optional<PaymentRequest>, CryptoCurrency::Ptr>{std::nullopt, m_currency},
                    QStringLiteral("/exchange"), {}, blackBarrier(85));
}

ModalSheet* ChartModal::show(QWidget* context, CryptoCurrency::Ptr currency, bool pinned,
                             std::shared_ptr<ChartsBloc> bloc, HomeServices services,
                             std::function<void(bool)> onClosed) {
    auto result = std::make_shared<bool>(false);
    ModalSheet* sheet = showModalSheet(context, [&](ModalSheet& s) {
        QPointer<ModalSheet> self(&s);
        return new ChartModal(std::move(currency), pinned, std::move(bloc), std::move(services),
                              [self, result](bool pin) {
                                  *result = pin;
                                  if (self)
                                      self->close();
                              });
    });
    if (sheet && onClosed)
        QObject::connect(sheet, &QDialog::finished, sheet, [onClosed, result] { onClosed(*result); });
    return sheet;
}

} // namespace qv::newui
