#include "ui/new/send/network_decision_pages.h"

#include "core/crypto_currency.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/new/home/wallet_row.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/new_primary_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

void paintSurface(QWidget* page) {
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, themeColor(kit::ColorRole::surface));
    page->setPalette(palette);
}

ModalTopBar* backBar(QWidget* page) {
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [page] { popPageOf(page); };
    return new ModalTopBar(QString(), bar, page);
}

// A forward arrow in the primary colour.
class ForwardArrow : public QWidget {
public:
    ForwardArrow(int size, QWidget* parent) : QWidget(parent) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KitIcon::arrowForward().paint(painter, QRectF(rect()), themeColor(kit::ColorRole::primary));
    }
};

// A tinted icon that tells the button its size, so that the button lays it out beside its text.
class ButtonIcon : public QWidget {
public:
    ButtonIcon(const QString& path, const QColor& tint, QWidget* parent)
        : QWidget(parent), m_path(path), m_tint(tint) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintTintedSvg(painter, m_path, QRectF(rect()), m_tint);
    }

private:
    QString m_path;
    QColor m_tint;
};

QLabel* centredText(const QString& text, qreal size, int weight, kit::ColorRole role, const QString& name,
                    QWidget* parent) {
    QLabel* label = kitLabel(text, size, weight, themeColor(role), name, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

QWidget* decisionHeader(const QString& targetIcon, const QString& sourceIcon, QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("network_decision_header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    const QColor tint = themeColor(kit::ColorRole::primary);
    row->addStretch(1);
    if (sourceIcon.isEmpty()) {
        QWidget* target = assetIcon(targetIcon, 96, tint, header);
        target->setObjectName(QStringLiteral("network_decision_target_icon"));
        row->addWidget(target);
    } else {
        QWidget* source = assetIcon(sourceIcon, 64, tint, header);
        source->setObjectName(QStringLiteral("network_decision_source_icon"));
        row->addWidget(source);
        auto* arrow = new ForwardArrow(32, header);
        arrow->setObjectName(QStringLiteral("network_decision_arrow"));
        row->addWidget(arrow);
        QWidget* target = assetIcon(targetIcon, 64, tint, header);
        target->setObjectName(QStringLiteral("network_decision_target_icon"));
        row->addWidget(target);
    }
    row->addStretch(1);
    return header;
}

NewPrimaryButton* decisionButton(const QString& label, const QString& icon, kit::ColorRole background,
                                 kit::ColorRole text, const QString& name, std::function<void()> onPressed,
                                 QWidget* parent) {
    auto* button =
        new NewPrimaryButton(label, themeColor(background), themeColor(text), std::move(onPressed), parent);
    button->setObjectName(name);
    if (!icon.isEmpty())
        button->setImage(new ButtonIcon(icon, themeColor(text), button));
    return button;
}

} // namespace

NetworkDecisionPage::NetworkDecisionPage(NetworkDecisionOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("network_decision_page"));
    if (m_options.fillTexts)
        m_options.fillTexts(m_options);
    paintSurface(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(backBar(this));
    column->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(24, 0, 24, 0);
    middle->setSpacing(16);
    middle->addWidget(decisionHeader(m_options.targetIcon, m_options.sourceIcon, this));
    m_title = centredText(m_options.title, 22, 600, kit::ColorRole::onSurface,
                          QStringLiteral("network_decision_title"), this);
    middle->addWidget(m_title);
    m_description = centredText(m_options.description, 15, 400, kit::ColorRole::onSurfaceVariant,
                                QStringLiteral("network_decision_description"), this);
    middle->addWidget(m_description);
    column->addLayout(middle);
    column->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    buttons->setSpacing(10);
    m_primary = decisionButton(
        m_options.primaryLabel, m_options.primaryIcon, kit::ColorRole::primary, kit::ColorRole::onPrimary,
        QStringLiteral("network_decision_primary"),
        [this] {
            if (m_options.onPrimary)
                m_options.onPrimary(*this);
        },
        this);
    buttons->addWidget(m_primary);
    m_secondary = decisionButton(
        m_options.secondaryLabel, m_options.secondaryIcon, kit::ColorRole::surfaceContainer,
        kit::ColorRole::onSurface, QStringLiteral("network_decision_secondary"),
        [this] {
            if (m_options.onSecondary)
                m_options.onSecondary(*this);
            else
                popPageOf(this);
        },
        this);
    buttons->addWidget(m_secondary);
    column->addLayout(buttons);
}

void NetworkDecisionPage::retranslate() {
    if (!m_options.fillTexts)
        return;
    m_options.fillTexts(m_options);
    m_title->setText(m_options.title);
    m_description->setText(m_options.description);
    m_primary->setText(m_options.primaryLabel);
    m_secondary->setText(m_options.secondaryLabel);
}

void NetworkDecisionPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

SwitchNetworkWalletPage::SwitchNetworkWalletPage(const QString& networkName, const QString& networkIcon,
                                                 QList<std::shared_ptr<WalletInfo>> wallets, QWidget* parent)
    : QWidget(parent), m_networkName(networkName) {
    setObjectName(QStringLiteral("switch_network_wallet_page"));
    paintSurface(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(backBar(this));
    auto* iconRow = new QHBoxLayout;
    iconRow->setSpacing(12);
    iconRow->addStretch(1);
    iconRow->addWidget(new ForwardArrow(32, this));
    QWidget* icon = assetIcon(networkIcon, 56, themeColor(kit::ColorRole::primary), this);
    icon->setObjectName(QStringLiteral("switch_network_wallet_icon"));
    iconRow->addWidget(icon);
    iconRow->addStretch(1);
    column->addLayout(iconRow);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(24, 0, 24, 8);
    texts->setSpacing(8);
    m_title = centredText(QString(), 22, 600, kit::ColorRole::onSurface,
                          QStringLiteral("switch_network_wallet_title"), this);
    texts->addWidget(m_title);
    m_subtitle = centredText(QString(), 15, 400, kit::ColorRole::onSurfaceVariant,
                             QStringLiteral("switch_network_wallet_subtitle"), this);
    texts->addWidget(m_subtitle);
    retranslate();
    column->addLayout(texts);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("switch_network_wallet_list"));
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 0, 16, 16);
    rows->setSpacing(8);
    for (const std::shared_ptr<WalletInfo>& wallet : wallets) {
        WalletRowOptions row;
        row.iconPath = getCryptoCurrencyIconForWalletListItem(wallet->type);
        row.name = wallet->name;
        row.onTap = [this, wallet] { popPageOf(this, wallet); };
        auto* made = new WalletRow(std::move(row), list);
        made->setObjectName(QStringLiteral("switch_network_wallet_row"));
        rows->addWidget(made);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

void SwitchNetworkWalletPage::retranslate() {
    m_title->setText(S::current().switch_to_x_wallet(m_networkName));
    m_subtitle->setText(S::current().select_compatible_wallet());
}

void SwitchNetworkWalletPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
