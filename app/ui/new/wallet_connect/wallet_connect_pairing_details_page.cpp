#include "ui/new/wallet_connect/wallet_connect_pairing_details_page.h"

#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/wallet_connect/wc_cards.h"
#include "web3/wallet_connect/wc_permissions_mapper.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace qv::newui {

namespace {

constexpr int kMargin = 16;
constexpr int kBarWidth = 10;

Navigator* navigatorAbove(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

void logDeleteFailure(const QString& topic, const QString& error) {
    printV(QStringLiteral("Deleting the WalletConnect pairing ") + topic + QStringLiteral(" failed: ") +
           error);
}

// Waits for the deletion; only a deletion that succeeded closes the page (`pop` does nothing once the page
// is gone).
QCoro::Task<> deletePairingAndPop(std::shared_ptr<WCConnectionsService> service, QString topic,
                                  std::function<void()> pop) {
    try {
        auto deleting = service->deletePairing(topic);
        co_await deleting;
    } catch (const std::exception& error) {
        logDeleteFailure(topic, QString::fromUtf8(error.what()));
        co_return;
    } catch (...) {
        logDeleteFailure(topic, QStringLiteral("unknown error"));
        co_return;
    }
    if (pop)
        pop();
}

} // namespace

QString wcExpiryDate(qint64 secondsSinceEpoch) {
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)
        .toLocalTime()
        .date()
        .toString(QStringLiteral("yyyy-MM-dd"));
}

WCSessionSection::WCSessionSection(const WCSessionInfo& session, const QString& walletName, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("wc_session_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new WCWalletCard(walletName, firstAddress(session.namespaces), this));
    column->addWidget(
        new WCPermissionsCard(WCPermissionsMapper::fromGeneratedNamespaces(session.namespaces), this));
}

QString WCSessionSection::firstAddress(const WCNamespaces& namespaces) {
    // namespace:reference:address, each part in the characters CAIP-2 and CAIP-10 allow.
    static const QRegularExpression accountId(
        QStringLiteral("^[-a-z0-9]{3,8}:[-_a-zA-Z0-9]{1,32}:([-.%a-zA-Z0-9]{1,128})$"));
    for (const WCNamespace& ns : namespaces) {
        if (ns.accounts.isEmpty())
            continue;
        const QString& account = ns.accounts.first();
        const QRegularExpressionMatch match = accountId.match(account);
        return match.hasMatch() ? match.captured(1) : account;
    }
    return {};
}

WCCDetailsWidget::WCCDetailsWidget(WCPairingInfo pairing, QString expiryDate, QList<WCSessionInfo> sessions,
                                   std::shared_ptr<WCConnectionsService> service,
                                   kit::WebImageLoaderPtr images, std::function<void()> pop, QWidget* parent)
    : kit::BasePage(parent), m_pairing(std::move(pairing)), m_expiryDate(std::move(expiryDate)),
      m_sessions(std::move(sessions)), m_service(std::move(service)), m_images(std::move(images)),
      m_pop(std::move(pop)) {
    setObjectName(QStringLiteral("wc_pairing_details"));
    setOnClose(m_pop);
}

QWidget* WCCDetailsWidget::body() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("wc_pairing_details_body"));
    if (!m_pairing.peerMetadata)
        return body;
    const WCPeerMetadata& peer = *m_pairing.peerMetadata;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);

    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("wc_pairing_details_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A thin bar in the page's right margin, so that the cards line up with the button below.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                       "QScrollBar:vertical { width: %1px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 3px;"
                       " min-height: 32px; margin-left: 4px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                       " { background: transparent; }")
            .arg(kBarWidth)
            .arg(kit::cssColor(themeColor(kit::ColorRole::outline))));
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(kMargin, 8, kMargin, 8);
    list->setSpacing(16);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, content, [list](int, int max) {
        list->setContentsMargins(kMargin, 8, max > 0 ? kMargin - kBarWidth : kMargin, 8);
    });
    const std::optional<QString> icon =
        peer.icons.isEmpty() ? std::nullopt : std::optional(peer.icons.first());
    list->addWidget(
        new WCDappCard(peer.name, icon, peer.url, WCDappCardAction::connected, std::nullopt, m_images));
    QLabel* expires =
        kitLabel(S::current().expiresOn() + QStringLiteral(": ") + m_expiryDate, 14, 400,
                 themeColor(kit::ColorRole::onSurfaceVariant), QStringLiteral("wc_pairing_expiry"));
    expires->setAlignment(Qt::AlignCenter);
    list->addWidget(expires);
    const QString walletName = m_service->currentWalletName();
    for (const WCSessionInfo& session : m_sessions) {
        list->addSpacing(8);
        list->addWidget(new WCSessionSection(session, walletName));
    }
    list->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // The error colour with its own ink: the pair reads better than the pale container in light themes.
    auto* remove = new NewPrimaryButton(
        S::current().delete_(), themeColor(kit::ColorRole::error), themeColor(kit::ColorRole::onError),
        [this] { onDeleteButtonPressed(); }, body);
    remove->setObjectName(QString::fromLatin1(kDeleteButtonName));
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(kMargin, 0, kMargin, 0);
    bottom->addWidget(remove);
    column->addLayout(bottom);
    return body;
}

void WCCDetailsWidget::onDeleteButtonPressed() {
    if (!m_pairing.peerMetadata)
        return;
    const QString name = m_pairing.peerMetadata->name;
    // What deleting needs is copied: a language change while the alert is open makes this widget again.
    const std::shared_ptr<WCConnectionsService> service = m_service;
    const QString topic = m_pairing.topic;
    const std::function<void()> pop = m_pop;
    kit::showPopUp(
        [name, service, topic, pop](QWidget* window) -> QDialog* {
            auto confirmed = std::make_shared<bool>(false);
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QString::fromLatin1(kAlertCancelName);
            options.alertRightActionButtonKey = QString::fromLatin1(kAlertDeleteName);
            // Confirming looks like the page's Delete button.
            options.rightAlertButtonStyle =
                kit::AlertButtonStyle{kit::ColorRole::error, kit::ColorRole::onError, 500};
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [name] {
                    const S& s = S::current();
                    const QString prompt = s.deleteConnectionConfirmationPrompt() + QStringLiteral(" ") +
                                           name + QStringLiteral("?");
                    return kit::AlertTexts{s.delete_(), prompt, s.cancel(), s.delete_()};
                },
                {}, {}, options);
            alert->setObjectName(QString::fromLatin1(kAlertName));
            kit::closeOnPress(alert, options.alertLeftActionButtonKey);
            kit::closeOnPress(alert, options.alertRightActionButtonKey, [confirmed] { *confirmed = true; });
            // A tap outside closes it as Cancel does.
            QObject::connect(alert, &QDialog::finished, window, [confirmed, service, topic, pop] {
                if (*confirmed)
                    deletePairingAndPop(service, topic, pop);
            });
            return alert;
        },
        this);
}

WalletConnectPairingDetailsPage::WalletConnectPairingDetailsPage(
    WCPairingInfo pairing, std::shared_ptr<WCConnectionsService> service, Options options, QWidget* parent)
    : QWidget(parent), m_pairing(std::move(pairing)), m_service(std::move(service)),
      m_options(std::move(options)), m_expiryDate(wcExpiryDate(m_pairing.expiry)) {
    setObjectName(QStringLiteral("wc_pairing_details_page"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void WalletConnectPairingDetailsPage::changeEvent(QEvent* event) {
    // The page is made again with the texts of the new language, its sessions kept.
    if (event->type() == QEvent::LanguageChange && m_details)
        rebuild();
    QWidget::changeEvent(event);
}

bool WalletConnectPairingDetailsPage::eventFilter(QObject* watched, QEvent* event) {
    if (!m_drawn && watched == m_details && event->type() == QEvent::Paint) {
        m_drawn = true;
        m_details->removeEventFilter(this);
        // After the frame: reading and rebuilding inside the paint would draw nothing of it.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                readSessions();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void WalletConnectPairingDetailsPage::readSessions() {
    m_sessions = m_service->getSessionsForPairingInfo(m_pairing);
    rebuild();
}

void WalletConnectPairingDetailsPage::rebuild() {
    const QPointer<WalletConnectPairingDetailsPage> self(this);
    auto* details =
        new WCCDetailsWidget(m_pairing, m_expiryDate, m_sessions, m_service, m_options.images, [self] {
            if (self)
                self->pop();
        });
    if (m_options.pop)
        details->setRoute(true, false);
    if (m_details) {
        m_column->replaceWidget(m_details, details);
        delete m_details;
    } else {
        m_column->addWidget(details);
    }
    m_details = details;
    // The sessions are read after the first frame of whichever page is shown.
    if (!m_drawn)
        m_details->installEventFilter(this);
}

void WalletConnectPairingDetailsPage::pop() {
    // Later: the button that asks is a child of this page, which the pop deletes.
    QTimer::singleShot(0, this, [this] {
        if (m_options.pop) {
            m_options.pop();
            return;
        }
        Navigator* navigator = navigatorAbove(this);
        if (!navigator || !navigator->canPop())
            return;
        // Only while it is the page on top: another one pushed meanwhile stays.
        if (QWidget* top = navigator->currentPage(); top && (top == this || top->isAncestorOf(this)))
            navigator->maybePop();
    });
}

} // namespace qv::newui
