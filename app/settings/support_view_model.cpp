#include "settings/support_view_model.h"

#include "core/enum_text.h"
#include "core/sync_status.h"
#include "core/wallet_base.h"
#include "proxies/offered_wallet_types.h"
#include "settings/settings_store.h"

#include <QUrl>

namespace qv {

namespace {

QString hostOf(const QString& link) {
    return link.isEmpty() ? QString() : QUrl(link).host();
}

// The address without its scheme, as invitations and channels are written ("t.me/name").
QString shortAddress(const QString& link) {
    if (link.isEmpty())
        return {};
    const QUrl url(link);
    return url.host() + url.path();
}

QString mailAddress(const QString& link) {
    return link.isEmpty() ? QString() : QUrl(link).path();
}

// A Telegram bot is written by its handle: "@" and the last path segment.
QString handleOf(const QString& link) {
    if (link.isEmpty())
        return {};
    const QString name = QUrl(link).path().section(QLatin1Char('/'), -1);
    return name.isEmpty() ? QString() : QStringLiteral("@") + name;
}

QString below(const QString& base, const char* path) {
    if (base.isEmpty())
        return {};
    QString trimmed = base;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed + QLatin1String(path);
}

LinkListItem item(const char* title, const char* icon, QString link, QString linkTitle, const char* light = "") {
    LinkListItem made;
    made.title = QString::fromLatin1(title);
    made.icon = QString::fromLatin1(icon);
    made.lightIcon = QString::fromLatin1(light);
    made.link = std::move(link);
    // No address, no text at the row's end: nothing there could be opened.
    made.linkTitle = made.link.isEmpty() ? QString() : std::move(linkTitle);
    return made;
}

} // namespace

QString acceptedSupportLink(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return {};
    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        return url.toString();
    if (url.scheme() == QLatin1String("mailto") && url.path().contains(QLatin1Char('@')))
        return url.toString();
    return {};
}

SupportAddresses SupportAddresses::configured() {
    SupportAddresses a;
    a.supportMail = QStringLiteral(QV_SUPPORT_MAIL);
    a.website = QStringLiteral(QV_SUPPORT_WEBSITE);
    a.forum = QStringLiteral(QV_SUPPORT_FORUM);
    a.releases = QStringLiteral(QV_SUPPORT_RELEASES);
    a.discord = QStringLiteral(QV_SUPPORT_DISCORD);
    a.telegram = QStringLiteral(QV_SUPPORT_TELEGRAM);
    a.telegramBot = QStringLiteral(QV_SUPPORT_TELEGRAM_BOT);
    a.changeNowMail = QStringLiteral(QV_SUPPORT_CHANGENOW_MAIL);
    a.simpleSwapMail = QStringLiteral(QV_SUPPORT_SIMPLESWAP_MAIL);
    a.exolixMail = QStringLiteral(QV_SUPPORT_EXOLIX_MAIL);
    a.swapTrade = QStringLiteral(QV_SUPPORT_SWAPTRADE);
    a.trocadorMail = QStringLiteral(QV_SUPPORT_TROCADOR_MAIL);
    a.dfxMail = QStringLiteral(QV_SUPPORT_DFX_MAIL);
    a.moonPay = QStringLiteral(QV_SUPPORT_MOONPAY);
    a.robinhood = QStringLiteral(QV_SUPPORT_ROBINHOOD);
    a.kryptonimMail = QStringLiteral(QV_SUPPORT_KRYPTONIM_MAIL);
    a.docs = QStringLiteral(QV_SUPPORT_DOCS);
    a.chatHost = QStringLiteral(QV_SUPPORT_CHAT_HOST);
    a.chatWebsiteToken = QStringLiteral(QV_SUPPORT_CHAT_TOKEN);
    return a;
}

bool SupportViewModel::defaultMoneroOnly() {
    return isMoneroOnly();
}

SupportViewModel::SupportViewModel(SupportAddresses given, bool moneroOnly)
    : m_moneroOnly(moneroOnly), m_addresses(std::move(given)) {
    SupportAddresses& a = m_addresses;
    for (QString* field : {&a.supportMail, &a.website, &a.forum, &a.releases, &a.discord, &a.telegram,
                           &a.telegramBot, &a.changeNowMail, &a.simpleSwapMail, &a.exolixMail, &a.swapTrade,
                           &a.trocadorMail, &a.dfxMail, &a.moonPay, &a.robinhood, &a.kryptonimMail, &a.docs,
                           &a.chatHost})
        *field = acceptedSupportLink(*field);
    const QString requestText = QStringLiteral("submit a request");
    m_items.push_back(item("Wallet engine support", "assets/images/support_icon.png", a.supportMail,
                           mailAddress(a.supportMail)));
    m_items.push_back(item("Website", "assets/images/global.png", a.website, hostOf(a.website)));
    m_items.push_back(item("Wallet engine forum", "assets/images/discourse.png", a.forum, hostOf(a.forum)));
    LinkListItem releases =
        item("Wallet engine releases", "assets/images/github.png", a.releases, QStringLiteral("APK update"));
    releases.hasIconColor = true;
    m_items.push_back(releases);
    m_items.push_back(item("Wallet engine Discord", "assets/images/discord.png", a.discord, shortAddress(a.discord)));
    m_items.push_back(
        item("Wallet engine Telegram", "assets/images/Telegram.png", a.telegram, shortAddress(a.telegram)));
    m_items.push_back(
        item("Wallet engine support bot", "assets/images/Telegram.png", a.telegramBot, handleOf(a.telegramBot)));
    m_items.push_back(
        item("ChangeNow", "assets/images/change_now.png", a.changeNowMail, mailAddress(a.changeNowMail)));
    m_items.push_back(
        item("SimpleSwap", "assets/images/simpleSwap.png", a.simpleSwapMail, mailAddress(a.simpleSwapMail)));
    m_items.push_back(item("Exolix", "assets/images/exolix.png", a.exolixMail, mailAddress(a.exolixMail)));
    m_items.push_back(
        item("SwapTrade", "assets/images/swap_trade.png", below(a.swapTrade, "/contact/"), hostOf(a.swapTrade)));
    m_items.push_back(item("Trocador", "assets/images/trocador.png", a.trocadorMail, mailAddress(a.trocadorMail)));
    m_items.push_back(item("Onramper", "assets/images/onramper_dark.png", below(a.docs, "/support/buy/#onramper"),
                           QStringLiteral("View exchanges"), "assets/images/onramper_light.png"));
    m_items.push_back(item("DFX", "assets/images/dfx_dark.png", a.dfxMail, mailAddress(a.dfxMail),
                           "assets/images/dfx_light.png"));
    if (!moneroOnly) {
        m_items.push_back(
            item("MoonPay", "assets/images/moonpay.png", below(a.moonPay, "/hc/en-gb/requests/new"), requestText));
        m_items.push_back(item("Robinhood Connect", "assets/images/robinhood_dark.png", below(a.robinhood, "/contact"),
                               requestText, "assets/images/robinhood_light.png"));
    }
    m_items.push_back(item("Kryptonim", "assets/images/kryptonim_dark.png", a.kryptonimMail,
                           mailAddress(a.kryptonimMail), "assets/images/kryptonim_light.png"));
}

SupportChatAttributes SupportViewModel::chatAttributes(const SettingsStore& settings, const WalletBase* wallet) const {
    SupportChatAttributes a;
    a.appVersion = (m_moneroOnly ? QStringLiteral("Tarvesh") : QStringLiteral("Corvane Wallet")) +
                   QStringLiteral(" - ") + settings.appVersion();
    a.fiatApiMode = settings.fiatApiMode.get()->title();
    const QString unknown = QStringLiteral("Unknown");
    a.walletType = wallet ? enumName(wallet->type()) : unknown;
    const SyncStatusPtr status = wallet ? wallet->syncStatus.get() : nullptr;
    a.walletSyncState = status ? status->toString() : unknown;
    a.builtInTorState = settings.currentBuiltinTor.get() ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
    return a;
}

QString SupportViewModel::docsUrl() const {
    return m_addresses.docs;
}

QString SupportViewModel::fetchUrl(const QString& authToken) const {
    if (m_addresses.chatHost.isEmpty())
        return {};
    QString url = below(m_addresses.chatHost, "/widget") + QStringLiteral("?website_token=") +
                  QString::fromUtf8(QUrl::toPercentEncoding(m_addresses.chatWebsiteToken)) +
                  QStringLiteral("&locale=en");
    if (!authToken.isEmpty())
        // The token comes from the chat page: encoded, it cannot add to the address's query or fragment.
        url += QStringLiteral("&cw_conversation=") + QString::fromUtf8(QUrl::toPercentEncoding(authToken));
    return url;
}

} // namespace qv
