#include "ui/new/settings/wallet_removal_popup.h"

#include "core/crypto_currency.h"
#include "l10n/texts.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/modal_overlay.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/settings/seed_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

QString currencyIconOf(WalletType type) {
    try {
        return walletTypeToCryptoCurrency(type)->iconPath().value_or(QString());
    } catch (const std::exception&) {
        return QString(); // a type without a currency
    }
}

class RoundedPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 18, 18);
        p.fillPath(path, themeColor(kit::ColorRole::surface));
    }
};

QLabel* centredText(const QString& text, qreal size, int weight, const QColor& color, const QString& name) {
    QLabel* label = kitLabel(text, size, weight, color, name);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

std::optional<QString> WalletRemovalPopup::deprecationReasonForType(WalletType type) {
    if (type == WalletType::zano)
        return S::current().zano_removal_reason();
    return std::nullopt;
}

WalletRemovalPopup::WalletRemovalPopup(QList<std::shared_ptr<WalletInfo>> wallets,
                                       std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("wallet_removal_popup"));
    QList<WalletType>& types = m_types;
    for (const auto& wallet : wallets) {
        if (!types.contains(wallet->type))
            types.append(wallet->type);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    auto* icons = new QHBoxLayout;
    icons->setSpacing(8);
    icons->addStretch();
    for (WalletType type : types) {
        kit::QovaImageOptions options;
        options.width = 64;
        options.height = 64;
        auto* icon = new kit::QovaImageWidget(currencyIconOf(type), options, this);
        icon->setObjectName(QStringLiteral("wallet_removal_icon_") + enumName(type));
        icon->setFixedSize(64, 64);
        icons->addWidget(icon);
    }
    icons->addStretch();
    column->addLayout(icons);
    column->addWidget(centredText(QString(), 20, 500, themeColor(kit::ColorRole::onSurface),
                                  QStringLiteral("wallet_removal_title")));
    column->addWidget(centredText(QString(), 14, 400, themeColor(kit::ColorRole::onSurface),
                                  QStringLiteral("wallet_removal_reasons")));
    column->addWidget(
        centredText(QString(), 14, 500, seedWarningColor(), QStringLiteral("wallet_removal_advice")));
    QList<kit::ListItem> rows;
    for (const auto& wallet : wallets) {
        kit::ListItemRegularRow row;
        row.key = wallet->name;
        row.label = wallet->name;
        const QString icon = currencyIconOf(wallet->type);
        if (!icon.isEmpty())
            row.leadingIconPath = icon;
        row.showArrow = false;
        rows.append(row);
    }
    auto* list = new kit::NewListSections({{QString(), rows}});
    list->setObjectName(QStringLiteral("wallet_removal_list"));
    column->addWidget(list);
    auto* close = new NewPrimaryButton(QString(), themeColor(kit::ColorRole::primary),
                                       themeColor(kit::ColorRole::onPrimary), std::move(onClose), this);
    close->setObjectName(QStringLiteral("wallet_removal_close_button"));
    column->addWidget(close);
    retranslate();
}

void WalletRemovalPopup::retranslate() {
    QStringList names;
    QStringList reasons;
    for (WalletType type : m_types) {
        names.append(walletTypeToDisplayName(type));
        if (const auto reason = deprecationReasonForType(type))
            reasons.append(*reason);
    }
    const S& s = S::current();
    findChild<QLabel*>(QStringLiteral("wallet_removal_title"))
        ->setText(s.support_will_soon_be_removed(names.join(QStringLiteral(", "))));
    findChild<QLabel*>(QStringLiteral("wallet_removal_reasons"))->setText(reasons.join(QStringLiteral("\n\n")));
    findChild<QLabel*>(QStringLiteral("wallet_removal_advice"))
        ->setText(s.make_sure_you_migrated(names.join(QLatin1Char('/'))));
    findChild<QAbstractButton*>(QStringLiteral("wallet_removal_close_button"))->setText(s.close());
}

void WalletRemovalPopup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QWidget* showWalletRemovalPopup(QWidget* context, QList<std::shared_ptr<WalletInfo>> wallets) {
    QDialog* dialog = kit::showPopUp(
        [&](QWidget* window) {
            auto* overlay = new kit::ModalOverlay(window, false);
            auto* panel = new RoundedPanel(overlay);
            auto* scroll = new QScrollArea(panel);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setFocusPolicy(Qt::NoFocus);
            // The panel's rounded surface shows through.
            scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
            scroll->viewport()->setAutoFillBackground(false);
            auto* content = new QWidget;
            content->setObjectName(QStringLiteral("wallet_removal_content"));
            content->setStyleSheet(QStringLiteral("#wallet_removal_content { background: transparent; }"));
            auto* padded = new QVBoxLayout(content);
            padded->setContentsMargins(16, 16, 16, 16);
            padded->addWidget(
                new WalletRemovalPopup(std::move(wallets), [o = QPointer<kit::ModalOverlay>(overlay)] {
                    if (o)
                        o->accept();
                }));
            scroll->setWidget(content);
            auto* panelColumn = new QVBoxLayout(panel);
            panelColumn->setContentsMargins(0, 0, 0, 0);
            panelColumn->addWidget(scroll);
            auto* layout = new QVBoxLayout(overlay);
            layout->setContentsMargins(18, 24, 18, 24);
            layout->addStretch();
            layout->addWidget(panel);
            layout->addStretch();
            // As tall as the content at the panel's width, at most the window less its margins; longer
            // content scrolls.
            const int room = std::max(200, window->height() - 48);
            const int natural = content->layout()->heightForWidth(std::max(200, window->width() - 36 - 12));
            panel->setFixedHeight(
                std::min((natural > 0 ? natural : content->sizeHint().height()) + 12, room));
            overlay->setPanel(panel);
            return overlay;
        },
        context, false);
    return dialog;
}

} // namespace qv::newui
