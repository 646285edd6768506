#include "ui/new/swap/swap_components.h"

#include "app_core/amount_parsing_proxy.h"
#include "core/crypto_currency.h"
#include "l10n/texts.h"
#include "settings/fiat_currency.h"
#include "ui/classic/kit/alerts.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/swap/swap_rules.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

TapFrame::TapFrame(std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TapFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_onTap) {
        // The tap may close the page this frame is on (a picked row goes back): the event is taken here,
        // so that it is not passed on to a parent that is gone, and the tap runs from a copy.
        event->accept();
        const std::function<void()> tap = m_onTap;
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TapFrame::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_onTap) {
        event->accept();
        const std::function<void()> tap = m_onTap;
        tap();
        return;
    }
    QFrame::keyPressEvent(event);
}

void styleCard(QFrame* frame, const QColor& ground, int radius, const QColor& border) {
    // Names may hold blanks or points, which a selector cannot: the card is picked by a property.
    frame->setProperty("swapCard", true);
    frame->setStyleSheet(
        QStringLiteral("QFrame[swapCard=\"true\"] { background: %1; border-radius: %2px; border: %3; }")
            .arg(ground.name(QColor::HexArgb), QString::number(radius),
                 border.isValid() ? QStringLiteral("1px solid ") + border.name() : QStringLiteral("none")));
}

QWidget* swapIcon(const QString& assetPath, int size, const QColor& tint, QWidget* parent) {
    return assetIcon(assetPath, size, tint, parent);
}

SwapSourceSelector::SwapSourceSelector(const SwapSourceSelectorArgs& args, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("swap_source_selector"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* field = new TapFrame(args.onTap, this);
    field->setObjectName(QStringLiteral("swap_source_selector_field"));
    styleCard(field, themeColor(ColorRole::surfaceContainer), 16);
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(8);
    row->addWidget(swapIcon(args.iconPath, 28, {}, field));
    row->addWidget(kitLabel(args.symbol, 18, QFont::DemiBold, themeColor(ColorRole::onSurface),
                            QStringLiteral("swap_source_selector_symbol"), field));
    if (!args.chainIconPath.isEmpty()) {
        auto* chain = swapIcon(args.chainIconPath, 16, themeColor(ColorRole::onSurfaceVariant), field);
        chain->setObjectName(QStringLiteral("swap_source_selector_chain"));
        row->addWidget(chain);
    }
    row->addStretch(1);
    row->addWidget(
        swapIcon(QStringLiteral("assets/new-ui/chooser.svg"), 20, themeColor(ColorRole::onSurface), field));
    column->addWidget(field);

    auto* below = new QHBoxLayout;
    below->setSpacing(6);
    below->addWidget(swapIcon(QStringLiteral("assets/new-ui/wallet_filled.svg"), 16,
                              themeColor(ColorRole::onSurfaceVariant), this));
    auto* name = kitLabel(args.walletName, 13, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                          QStringLiteral("swap_source_selector_wallet"), this);
    name->setMinimumWidth(40);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(name->fontMetrics().elidedText(args.walletName, Qt::ElideRight, 220));
    below->addWidget(name, 1);
    below->addWidget(kitLabel(S::current().available_balance_short(args.balance), 13, QFont::DemiBold,
                              themeColor(ColorRole::primary), QStringLiteral("swap_source_selector_balance"),
                              this));
    column->addLayout(below);
}

SwapSectionHeader::SwapSectionHeader(const QString& label, const QString& value, const QString& iconPath,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("swap_section_header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(6);
    m_label = kitLabel(label, 15, QFont::DemiBold, themeColor(ColorRole::onSurface),
                       QStringLiteral("swap_section_header_label"), this);
    row->addWidget(m_label);
    if (!iconPath.isEmpty()) {
        const QColor tint = isMonochromeSymbolIcon(iconPath) ? themeColor(ColorRole::primary) : QColor();
        auto* icon = swapIcon(iconPath, 18, tint, this);
        icon->setObjectName(tint.isValid() ? QStringLiteral("swap_section_header_tinted_icon")
                                           : QStringLiteral("swap_section_header_icon"));
        row->addWidget(icon);
    }
    row->addWidget(kitLabel(value, 15, QFont::DemiBold, themeColor(ColorRole::primary),
                            QStringLiteral("swap_section_header_value"), this));
    row->addStretch(1);
}

void SwapSectionHeader::setLabel(const QString& label) {
    m_label->setText(label);
}

SwapModalHeader::SwapModalHeader(const QString& depositIconPath, const QString& receiveIconPath,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("swap_modal_header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* pair = new QWidget(this);
    pair->setFixedSize(36, 36);
    auto* deposit = swapIcon(depositIconPath, 24, {}, pair);
    auto* receive = swapIcon(receiveIconPath, 24, {}, pair);
    deposit->move(0, 0);
    // Over the deposit icon, half an icon to the right and down.
    receive->move(12, 12);
    receive->raise();
    row->addWidget(pair);
    m_title = kitLabel(S::current().swap(), 17, QFont::DemiBold, themeColor(ColorRole::onSurface),
                       QStringLiteral("swap_modal_header_title"), this);
    row->addWidget(m_title);
}

void SwapModalHeader::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        m_title->setText(S::current().swap());
    QWidget::changeEvent(event);
}

SwapLimitPopup::SwapLimitPopup(std::shared_ptr<ExchangeViewModelInterface> viewModel, QWidget* parent)
    : QLabel(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("swap_limit_popup"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setFont(kitFont(13, QFont::DemiBold));
    setStyleSheet(QStringLiteral("QLabel { background: #8E5800; color: #FFB84E; border-radius: 16px; "
                                 "padding: 8px 14px; }"));
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(1);
    setGraphicsEffect(m_opacity);
    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_resize = new QPropertyAnimation(this, "maximumHeight", this);
    m_resize->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_resize, &QPropertyAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
        else
            setMaximumHeight(QWIDGETSIZE_MAX);
    });
    hide();
    m_autorun = reactive::autorun([this] {
        std::optional<double> amount;
        if (m_viewModel->hasDepositAmount()) {
            bool ok = false;
            const double value = m_viewModel->depositAmountCanonical().toDouble(&ok);
            if (ok)
                amount = value;
        }
        const auto currency = m_viewModel->depositCurrency.get();
        const auto text =
            limitPopupText(amount, m_viewModel->limits.get(), currency ? currency->title() : QString());
        if (text)
            setText(*text);
        showPill(text.has_value());
    });
}

qreal SwapLimitPopup::opacity() const {
    return m_opacity->opacity();
}

void SwapLimitPopup::showPill(bool shown) {
    if (shown == m_shown && m_fade->state() != QAbstractAnimation::Running && isVisible() == shown)
        return;
    m_shown = shown;
    const int ms = animationMs(kFadeMs);
    m_fade->stop();
    m_resize->stop();
    if (ms <= 0) {
        m_opacity->setOpacity(1);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setVisible(shown);
        return;
    }
    // Fades and grows (or shrinks to nothing) from wherever a running change left it.
    const int full = heightForWidth(width() > 0 ? width() : sizeHint().width());
    const int target = shown ? std::max(full, sizeHint().height()) : 0;
    if (shown && !isVisible()) {
        m_opacity->setOpacity(0);
        setMaximumHeight(0);
        show();
    }
    m_fade->setDuration(ms);
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(shown ? 1.0 : 0.0);
    m_resize->setDuration(ms);
    m_resize->setStartValue(std::min(height(), maximumHeight()));
    m_resize->setEndValue(target);
    m_fade->start();
    m_resize->start();
}

QSize sheetContentSizeHint(const QWidget& content) {
    QSize hint = content.QWidget::sizeHint();
    QLayout* layout = content.layout();
    if (!layout || !layout->hasHeightForWidth())
        return hint;
    // The sheet is as wide as its window, up to its widest.
    const QWidget* window = content.window();
    const int width = std::min(window && window != &content ? window->width() : hint.width(), 600);
    hint.setHeight(std::max(hint.height(), layout->totalHeightForWidth(width)));
    return hint;
}

void closeOnButton(QDialog* alert, const QString& buttonKey) {
    if (auto* button = alert->findChild<QAbstractButton*>(buttonKey))
        QObject::connect(button, &QAbstractButton::clicked, alert, &QDialog::accept);
}

QDialog* oneButtonAlert(QWidget* window, std::function<std::pair<QString, QString>()> titleAndText,
                        const QString& buttonKey) {
    auto* alert = new kit::AlertWithOneAction(
        window,
        [titleAndText] {
            const auto [title, text] = titleAndText();
            return kit::AlertTexts{title, text, {}, S::current().ok()};
        },
        {}, true, buttonKey);
    closeOnButton(alert, buttonKey);
    return alert;
}

ExchangeProviderPtr shownProvider(const ExchangeViewModelInterface& viewModel) {
    if (auto forced = viewModel.forcedProvider.get())
        return forced;
    return viewModel.providerDisplay.get();
}

SwapProviderPreview::SwapProviderPreview(std::shared_ptr<ExchangeViewModelInterface> viewModel,
                                         std::function<void()> openSelector, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_openSelector(std::move(openSelector)) {
    setObjectName(QStringLiteral("swap_provider_preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_box = new TapFrame({}, this);
    m_box->setObjectName(QStringLiteral("swap_provider_preview_box"));
    styleCard(m_box, themeColor(ColorRole::surfaceContainer), 16);
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(14, 10, 14, 10);
    m_provider = kitLabel(QString(), 14, QFont::DemiBold, themeColor(ColorRole::onSurface),
                          QStringLiteral("swap_provider_preview_provider"), m_box);
    m_rate = kitLabel(QString(), 13, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                      QStringLiteral("swap_provider_preview_rate"), m_box);
    m_rate->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_provider);
    row->addWidget(m_rate, 1);
    row->addWidget(
        swapIcon(QStringLiteral("assets/new-ui/chooser.svg"), 18, themeColor(ColorRole::onSurface), m_box));
    layout->addWidget(m_box);
    m_autorun = reactive::autorun([this] { refresh(); });
}

void SwapProviderPreview::refresh() {
    auto& vm = *m_viewModel;
    const bool shown =
        !vm.depositAmount().isEmpty() || (vm.isFixedRateMode.get() && !vm.receiveAmount().isEmpty());
    setVisible(shown);
    const auto provider = shownProvider(vm);
    if (!provider) {
        m_provider->setText(S::current().finding_provider());
        m_provider->setStyleSheet(
            QStringLiteral("color: %1;").arg(themeColor(ColorRole::onSurfaceVariant).name()));
        m_rate->clear();
        m_box->setOnTap({});
        return;
    }
    m_provider->setText(provider->title());
    m_provider->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor(ColorRole::onSurface).name()));
    const double rate = vm.forcedProvider.get() ? vm.forcedProviderRate.get() : vm.bestRate.get();
    const auto deposit = vm.depositCurrency.get();
    const auto receive = vm.receiveCurrency.get();
    m_rate->setText(QStringLiteral("1 %1 ≈ %2 %3")
                        .arg(deposit ? deposit->title() : QString(), QString::number(rate, 'f', 6),
                             receive ? receive->title() : QString()));
    m_box->setOnTap(m_openSelector);
}

AnyPaySwapFooter::AnyPaySwapFooter(std::shared_ptr<ExchangeViewModelInterface> viewModel,
                                   std::function<void()> openSelector, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("any_pay_swap_footer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_noProvider =
        kitLabel(S::current().no_providers_available(), 14, QFont::DemiBold, themeColor(ColorRole::error),
                 QStringLiteral("any_pay_swap_footer_no_provider"), this);
    m_noProvider->setAlignment(Qt::AlignCenter);
    m_noProvider->setStyleSheet(
        QStringLiteral("QLabel { border: 1px solid %1; border-radius: 14px; padding: 10px; color: %1; }")
            .arg(themeColor(ColorRole::error).name()));
    layout->addWidget(m_noProvider);
    m_row = new QWidget(this);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    m_amount = kitLabel(QString(), 14, QFont::DemiBold, themeColor(ColorRole::onSurface),
                        QStringLiteral("any_pay_swap_footer_amount"), m_row);
    m_amount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_amount->setStyleSheet(
        QStringLiteral("QLabel { border: 1px solid %1; border-radius: 14px; padding: 10px; }")
            .arg(themeColor(ColorRole::primary).name()));
    row->addWidget(m_amount, 1);
    m_pill = new TapFrame({}, m_row);
    m_pill->setObjectName(QStringLiteral("any_pay_swap_footer_provider_pill"));
    styleCard(m_pill, themeColor(ColorRole::surfaceContainer), 18);
    auto* pill = new QHBoxLayout(m_pill);
    pill->setContentsMargins(12, 8, 12, 8);
    m_provider = kitLabel(QString(), 13, QFont::DemiBold, themeColor(ColorRole::onSurface),
                          QStringLiteral("any_pay_swap_footer_provider"), m_pill);
    pill->addWidget(m_provider);
    pill->addWidget(
        swapIcon(QStringLiteral("assets/new-ui/chooser.svg"), 16, themeColor(ColorRole::onSurface), m_pill));
    row->addWidget(m_pill);
    layout->addWidget(m_row);
    m_autorun = reactive::autorun([this, openSelector] {
        auto& vm = *m_viewModel;
        const bool none = vm.noProviderForPair.get();
        m_noProvider->setText(S::current().no_providers_available());
        m_noProvider->setVisible(none);
        const QString amount = vm.depositAmount();
        m_row->setVisible(!none && !amount.isEmpty());
        const auto deposit = vm.depositCurrency.get();
        QString text = amount + QLatin1Char(' ') +
                       (deposit ? vm.amountParsingProxy()->getCryptoSymbol(*deposit) : QString());
        const QString fiat = vm.roundedDepositAmountFiat(2);
        if (!vm.isFiatDisabled() && !fiat.isEmpty() && vm.fiatCurrency())
            text += QStringLiteral("  ≈ %1 %2").arg(vm.fiatCurrency()->symbol(), fiat);
        m_amount->setText(text);
        const auto provider = shownProvider(vm);
        m_provider->setText(provider ? provider->title() : S::current().finding_provider());
        m_pill->setOnTap(provider ? openSelector : std::function<void()>());
    });
}

} // namespace qv::newui
