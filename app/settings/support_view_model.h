#pragma once
// What the support pages show: the documentation address, the support links in their fixed order and
// the address of the live support chat. Every address is a build setting (CMake cache variables
// QV_SUPPORT_*); only https and mailto addresses are taken, and a row without one has no link.

#include <QString>

#include <vector>

namespace qv {

class SettingsStore;
class WalletBase;

// What the live chat is told about the installation, so support staff see a request's context.
struct SupportChatAttributes {
    QString appVersion;      // "Corvane Wallet - <version>", "Tarvesh - <version>" in a Monero-only build
    QString fiatApiMode;     // "Enabled", "Tor only" or "Disabled"
    QString walletType;      // "bitcoin", "bitcoinCash", ...; "Unknown" without a wallet
    QString walletSyncState; // the wallet's sync status as text; "Unknown" without a wallet
    QString builtInTorState; // "Enabled" or "Disabled"
};

// One row of the support link list.
struct LinkListItem {
    QString title;
    QString icon;
    QString lightIcon; // empty: the same icon in every theme
    QString link;      // empty: no confirmed address, the row shows its title only
    QString linkTitle;
    bool hasIconColor = false;
};

// The configured addresses; empty fields are unknown.
struct SupportAddresses {
    QString supportMail;    // "mailto:..." of the wallet engine's support
    QString website;        // https
    QString forum;          // https
    QString releases;       // https
    QString discord;        // https invitation
    QString telegram;       // https announcement channel
    QString telegramBot;    // https support bot
    QString changeNowMail;  // "mailto:..."
    QString simpleSwapMail; // "mailto:..."
    QString exolixMail;     // "mailto:..."
    QString swapTrade;      // https help site; the row links its "/contact/" page
    QString trocadorMail;   // "mailto:..."
    QString dfxMail;        // "mailto:..."
    QString moonPay;        // https help site; the row links its request form
    QString robinhood;      // https site; the row links its "/contact" page
    QString kryptonimMail;  // "mailto:..."
    QString docs;           // https documentation site
    QString chatHost;       // https base of the embeddable chat
    QString chatWebsiteToken;

    // The values this build was configured with.
    static SupportAddresses configured();
};

class SupportViewModel {
public:
    // moneroOnly leaves out the two buy services that only serve other coins.
    explicit SupportViewModel(SupportAddresses addresses = SupportAddresses::configured(),
                              bool moneroOnly = defaultMoneroOnly());

    // The documentation site; empty when none is configured.
    QString docsUrl() const;
    const std::vector<LinkListItem>& items() const { return m_items; }
    // The live chat's address: "<host>/widget?website_token=<token>&locale=en", with
    // "&cw_conversation=<token>" for a non-empty authToken; empty without a chat host.
    QString fetchUrl(const QString& authToken = {}) const;

    // Read when the chat page is built; wallet may be null.
    SupportChatAttributes chatAttributes(const SettingsStore& settings, const WalletBase* wallet) const;

    static bool defaultMoneroOnly();

private:
    bool m_moneroOnly;
    SupportAddresses m_addresses;
    std::vector<LinkListItem> m_items;
};

// An https or mailto address as it is, anything else (a missing setting, another scheme) empty.
QString acceptedSupportLink(const QString& address);

} // namespace qv
