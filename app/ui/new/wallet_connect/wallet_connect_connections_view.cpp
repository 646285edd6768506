#include "ui/new/wallet_connect/wallet_connect_connections_view.h"

#include "l10n/texts.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/wallet_connect/enter_wallet_connect_uri_widget.h"
#include "ui/new/wallet_connect/wc_hero_card.h"
#include "web3/wallet_connect/pairing_uri.h"

#include <qvreactive/reaction.h>

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

const QString kWalletConnectIcon = QStringLiteral("assets/new-ui/walletconnect_icon.svg");

Navigator* navigatorAbove(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

// Started and not waited for: the page does not wait for a pairing from its URI.
QCoro::Task<> pairFromRoute(std::shared_ptr<WCConnectionsService> service, QUrl uri) {
    auto paired = service->pairWithUri(std::move(uri));
    co_await paired;
}

} // namespace

WalletConnectConnectionsView::WalletConnectConnectionsView(std::shared_ptr<WCConnectionsService> service,
                                                           std::optional<QUrl> uri, Options options,
                                                           QWidget* parent)
    : QWidget(parent), m_service(std::move(service)), m_options(std::move(options)) {
    setObjectName(QStringLiteral("wc_connections_page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    ModernButtonOptions back;
    back.icon = KitIcon::backIos();
    back.semanticLabel = S::current().seed_alert_back();
    back.onPressed = [this] {
        if (Navigator* navigator = navigatorAbove(this); navigator && navigator->canPop())
            navigator->maybePop();
    };
    auto* backButton = new ModernButton(40, back, this);
    backButton->setObjectName(QStringLiteral("wc_connections_back_button"));
    column->addWidget(backButton, 0, Qt::AlignLeft);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("wc_connections_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(24);
    bodyColumn->addWidget(new WCHeroCard(body));
    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addLayout(m_list);
    bodyColumn->addStretch();
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* paste = new NewPrimaryButton(
        S::current().wc_paste_link(), themeColor(kit::ColorRole::primary),
        themeColor(kit::ColorRole::onPrimary), [this] { onPasteLink(); }, this);
    paste->setObjectName(QStringLiteral("wc_paste_link_button"));
    column->addWidget(paste);

    m_follow = reactive::autorun([this] { rebuildList(); });

    if (const std::optional<QUrl> pairing = pairingUriFromRouteArgument(uri))
        pairFromRoute(m_service, *pairing);
}

void WalletConnectConnectionsView::rebuildList() {
    const bool loading = m_service->isLoadingConnections.get();
    const QList<WCPairingInfo> pairings = m_service->pairings.get();
    delete m_listArea;
    m_listArea = new QWidget;
    auto* area = new QVBoxLayout(m_listArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(12);
    if (loading) {
        m_listArea->setObjectName(QStringLiteral("wc_connections_loading"));
        auto* spinner = new kit::BusySpinner(32, kit::ColorRole::primary, m_listArea);
        spinner->setObjectName(QStringLiteral("wc_connections_spinner"));
        spinner->setFixedSize(32, 32);
        area->addWidget(spinner, 0, Qt::AlignHCenter);
        QLabel* text = kitLabel(S::current().loading() + QStringLiteral("..."), 14, 400,
                                themeColor(kit::ColorRole::onSurfaceVariant),
                                QStringLiteral("wc_connections_loading_text"));
        text->setAlignment(Qt::AlignCenter);
        area->addWidget(text);
        m_list->addWidget(m_listArea);
        return;
    }
    QList<kit::ListItem> rows;
    for (const WCPairingInfo& pairing : pairings) {
        if (!pairing.peerMetadata)
            continue;
        const WCPeerMetadata& peer = *pairing.peerMetadata;
        kit::ListItemRegularRow row;
        row.key = pairing.topic;
        row.label = peer.name;
        row.subtitle = peer.url;
        // A dapp without icons may still send one empty entry: it shows the WalletConnect icon too.
        row.leadingIconPath =
            peer.icons.isEmpty() || peer.icons.first().isEmpty() ? kWalletConnectIcon : peer.icons.first();
        row.leadingIconSize = 32;
        row.webImageLoader = m_options.images;
        const int side = row.leadingIconSize;
        row.iconErrorView = [side](QWidget* parent) {
            return assetIcon(kWalletConnectIcon, side, QColor(), parent);
        };
        row.onTap = [this, pairing] {
            if (m_options.openPairing)
                m_options.openPairing(pairing);
        };
        rows.append(row);
    }
    if (rows.isEmpty()) {
        m_listArea->setObjectName(QStringLiteral("wc_connections_empty"));
        QLabel* text = kitLabel(S::current().activeConnectionsPrompt(), 14, 400,
                                themeColor(kit::ColorRole::onSurfaceVariant),
                                QStringLiteral("wc_connections_empty_text"));
        text->setAlignment(Qt::AlignCenter);
        area->addWidget(text);
    } else {
        m_listArea->setObjectName(QStringLiteral("wc_connections_list"));
        area->addWidget(new kit::NewListSections({{QString(), rows}}, {}, {}, false, m_listArea));
    }
    m_list->addWidget(m_listArea);
}

void WalletConnectConnectionsView::changeEvent(QEvent* event) {
    // The list follows the table by itself; the controls around it take the new language here.
    if (event->type() == QEvent::LanguageChange) {
        if (auto* back = findChild<QWidget*>(QStringLiteral("wc_connections_back_button")))
            back->setAccessibleName(S::current().seed_alert_back());
        if (auto* paste = findChild<QAbstractButton*>(QStringLiteral("wc_paste_link_button"))) {
            paste->setText(S::current().wc_paste_link());
            paste->setAccessibleName(S::current().wc_paste_link());
        }
    }
    QWidget::changeEvent(event);
}

QCoro::Task<> WalletConnectConnectionsView::onPasteLink() {
    std::shared_ptr<WCConnectionsService> service = m_service;
    auto asked = askPairingUri(QPointer<QWidget>(this));
    const std::optional<QUrl> uri = co_await asked;
    if (!uri)
        co_return;
    auto paired = service->pairWithUri(*uri);
    co_await paired;
}

} // namespace qv::newui
