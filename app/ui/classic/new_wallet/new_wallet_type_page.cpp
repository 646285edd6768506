#include "ui/classic/new_wallet/new_wallet_type_page.h"

#include "ui/classic/new_wallet/page_column.h"

#include "core/crypto_currency.h"
#include "core/wallet_info.h"
#include "l10n/texts.h"
#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/theme_provider.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

using kit::ColorRole;
using kit::ThemeX::color;

namespace {

// The tickers shown beside the names; a type absent here shows none.
struct TypeRow {
    WalletType type;
    const char* ticker;
};

constexpr TypeRow kRows[] = {
    {WalletType::bsc, "BNB"},         {WalletType::monero, "XMR"},   {WalletType::bitcoin, "BTC"},
    {WalletType::ethereum, "ETH"},    {WalletType::robinhood, ""},   {WalletType::solana, "SOL"},
    {WalletType::zcash, "ZEC"},       {WalletType::tron, "TRX"},     {WalletType::dogecoin, "DOGE"},
    {WalletType::bitcoinCash, "BCH"}, {WalletType::litecoin, "LTC"},
};

const TypeRow* rowOf(WalletType type) {
    for (const TypeRow& row : kRows) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

bool supports(WalletType type, HardwareWalletType device) {
    try {
        return !supportedConnectionTypes(type, device).isEmpty();
    } catch (const std::exception&) {
        // The air-gapped signers are not connected at all.
        return false;
    }
}

QString iconOf(WalletType type) {
    try {
        const CryptoCurrency::Ptr currency = walletTypeToCryptoCurrency(type);
        return currency && currency->iconPath() ? *currency->iconPath() : QString();
    } catch (const std::exception&) {
        return {};
    }
}

// A row that reacts to a tap anywhere on it.
class TypeButton : public QPushButton {
public:
    using QPushButton::QPushButton;
};

} // namespace

QString walletTypeRowTicker(WalletType type) {
    const TypeRow* row = rowOf(type);
    return row ? QString::fromLatin1(row->ticker) : QString();
}

NewWalletTypePage::NewWalletTypePage(NewWalletTypeArguments arguments, QWidget* parent)
    : kit::BasePage(parent), m_arguments(std::move(arguments)) {
    setObjectName(QStringLiteral("new_wallet_type_page"));
    for (WalletType type : availableWalletTypes()) {
        if (!m_arguments.hardwareWalletType || supports(type, *m_arguments.hardwareWalletType))
            m_types.append(type);
    }
}

QString NewWalletTypePage::title() const {
    return m_arguments.isCreate ? S::current().wallet_list_create_new_wallet()
                                : S::current().wallet_list_restore_wallet();
}

QWidget* NewWalletTypePage::header(QWidget* parent) const {
    if (!m_arguments.hardwareWalletType) {
        auto* picture =
            new kit::AssetImage(QStringLiteral("assets/illustrations/wallet-add.svg"), std::nullopt, parent);
        picture->setObjectName(QStringLiteral("new_wallet_type_picture"));
        picture->setFixedSize(100, 100);
        return picture;
    }
    auto* pair = new QWidget(parent);
    pair->setObjectName(QStringLiteral("new_wallet_type_page_header"));
    pair->setFixedSize(138, 75);
    auto* device =
        new kit::AssetImage(QStringLiteral("assets/new-ui/hardware_wallet.svg"), std::nullopt, pair);
    device->setGeometry(0, 0, 75, 75);
    auto* coin = new kit::AssetImage(QStringLiteral("assets/new-ui/coin.svg"), std::nullopt, pair);
    coin->setGeometry(63, 0, 75, 75);
    return pair;
}

QWidget* NewWalletTypePage::row(WalletType type, QWidget* parent) {
    auto* button = new TypeButton(parent);
    button->setObjectName(QStringLiteral("new_wallet_type_%1_button_key").arg(enumName(type)));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    const bool preferred = type == WalletType::bsc && m_arguments.isCreate && !m_arguments.hardwareWalletType;
    button->setFixedHeight(preferred ? 66 : 50);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    button->setAccessibleName(walletTypeToDisplayName(type));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; text-align: left; }"));
    auto* line = new QHBoxLayout(button);
    line->setContentsMargins(16, 6, 16, 6);
    line->setSpacing(12);
    auto* icon = new kit::AssetImage(iconOf(type), std::nullopt, button);
    icon->setFixedSize(24, 24);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(button);
    name->setObjectName(QStringLiteral("new_wallet_type_name"));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setTextFormat(Qt::RichText);
    name->setText(QStringLiteral("%1 <span style=\"color:%2\">%3</span>")
                      .arg(walletTypeToDisplayName(type).toHtmlEscaped(),
                           kit::cssColor(color(ColorRole::onSurfaceVariant)),
                           walletTypeRowTicker(type).toHtmlEscaped()));
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; background: transparent;")
                            .arg(kit::cssColor(color(ColorRole::onSurface))));
    texts->addWidget(name);
    if (preferred) {
        auto* preferred = new QLabel(S::current().string_default(), button);
        preferred->setObjectName(QStringLiteral("new_wallet_bnb_default"));
        preferred->setAttribute(Qt::WA_TransparentForMouseEvents);
        preferred->setStyleSheet(
            QStringLiteral("color: %1; font-size: 12px; font-weight: 600; background: transparent;")
                .arg(kit::cssColor(color(ColorRole::primary))));
        texts->addWidget(preferred);
    }
    line->addLayout(texts, 1);
    auto* arrow = new kit::AssetImage(QStringLiteral("assets/new-ui/arrow_forward.svg"),
                                      ColorRole::onSurfaceVariant, button);
    arrow->setFixedSize(16, 16);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(arrow);
    connect(button, &QPushButton::clicked, this, [this, type] { onTypeSelected(type); });
    return button;
}

void NewWalletTypePage::retranslate() {
    kit::BasePage::retranslate();
    if (auto* prompt = findChild<QLabel*>(QStringLiteral("new_wallet_type_prompt")))
        prompt->setText(S::current().choose_wallet_currency());
    for (QLabel* preferred : findChildren<QLabel*>(QStringLiteral("new_wallet_bnb_default")))
        preferred->setText(S::current().string_default());
}

QWidget* NewWalletTypePage::body() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("new_wallet_type_page_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    QVBoxLayout* layout = centredColumn(content);
    QWidget* column = layout->parentWidget();
    layout->addWidget(header(column), 0, Qt::AlignHCenter);
    auto* prompt = new QLabel(S::current().choose_wallet_currency(), column);
    prompt->setObjectName(QStringLiteral("new_wallet_type_prompt"));
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    auto* panel = new QFrame(column);
    panel->setObjectName(QStringLiteral("new_wallet_type_scrollable_key"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("#new_wallet_type_scrollable_key { background: %1; border-radius: 18px; }")
            .arg(kit::cssColor(color(ColorRole::surfaceContainer))));
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < m_types.size(); ++i) {
        if (i > 0) {
            auto* line = new QFrame(panel);
            line->setFixedHeight(1);
            line->setStyleSheet(
                QStringLiteral("background: %1;").arg(kit::cssColor(color(ColorRole::outlineVariant))));
            rows->addWidget(line);
        }
        rows->addWidget(row(m_types[i], panel));
    }
    layout->addWidget(panel);
    layout->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

void NewWalletTypePage::onTypeSelected(WalletType type) {
    const QList<std::shared_ptr<WalletInfo>> wallets = WalletInfo::getAll();
    if (!m_arguments.isCreate) {
        if (m_arguments.onTypeSelected)
            m_arguments.onTypeSelected(this, type);
        return;
    }
    const bool ownSeedOnly =
        type == WalletType::none || type == WalletType::haven || type == WalletType::wownero;
    if (!ownSeedOnly && !wallets.isEmpty()) {
        pushFrom(this, QStringLiteral("/wallet_group_description"), type);
        return;
    }
    pushFrom(this, QStringLiteral("/new_wallet"), NewWalletArguments{type, std::nullopt, false});
}

void NewWalletTypePage::mousePressEvent(QMouseEvent* event) {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    kit::BasePage::mousePressEvent(event);
}

} // namespace qv
