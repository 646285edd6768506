#pragma once
// The page of one WalletConnect pairing: the dapp, the day the pairing expires, each of its sessions with
// the wallet and the permissions it was given, and a button that deletes the pairing after the user has
// confirmed it. The sessions are read once, after the page has first been drawn.

#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/web_image.h"
#include "ui/new/wallet_connect/wallet_connect_connections_view.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace qv::newui {

class NewPrimaryButton;

// The local day of an instant given in seconds since the epoch, as "yyyy-MM-dd".
QString wcExpiryDate(qint64 secondsSinceEpoch);

// One session: the wallet with its address, then the permissions the session holds.
class WCSessionSection : public QWidget {
    Q_OBJECT
public:
    WCSessionSection(const WCSessionInfo& session, const QString& walletName, QWidget* parent = nullptr);

    // The first account of the first namespace (in key order) that has one: its address part when it is a
    // CAIP-10 account id, else the whole text; empty without any account.
    static QString firstAddress(const WCNamespaces& namespaces);
};

// The page frame with its back button around the pairing's details; nothing below the app bar for a
// pairing without the dapp's metadata.
class WCCDetailsWidget : public kit::BasePage {
    Q_OBJECT
public:
    static constexpr const char* kDeleteButtonName = "wc_pairing_delete_button";
    static constexpr const char* kAlertName = "wc_delete_pairing_alert";
    static constexpr const char* kAlertCancelName = "wc_delete_pairing_cancel_button";
    static constexpr const char* kAlertDeleteName = "wc_delete_pairing_confirm_button";

    // `pop` closes the page, on the back button and after a deletion.
    WCCDetailsWidget(WCPairingInfo pairing, QString expiryDate, QList<WCSessionInfo> sessions,
                     std::shared_ptr<WCConnectionsService> service, kit::WebImageLoaderPtr images,
                     std::function<void()> pop, QWidget* parent = nullptr);

protected:
    QWidget* body() override;

private:
    void onDeleteButtonPressed();

    WCPairingInfo m_pairing;
    QString m_expiryDate;
    QList<WCSessionInfo> m_sessions;
    std::shared_ptr<WCConnectionsService> m_service;
    kit::WebImageLoaderPtr m_images;
    std::function<void()> m_pop;
};

class WalletConnectPairingDetailsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        kit::WebImageLoaderPtr images;
        // Closes the page; unset, the navigator the page is shown in pops it when it can.
        std::function<void()> pop;
    };
    WalletConnectPairingDetailsPage(WCPairingInfo pairing, std::shared_ptr<WCConnectionsService> service,
                                    Options options = {}, QWidget* parent = nullptr);

    QString expiryDate() const { return m_expiryDate; }
    // Empty until the page has first been drawn.
    const QList<WCSessionInfo>& sessions() const { return m_sessions; }
    WCCDetailsWidget* details() const { return m_details; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void readSessions();
    void pop();

    WCPairingInfo m_pairing;
    std::shared_ptr<WCConnectionsService> m_service;
    Options m_options;
    QString m_expiryDate;
    QList<WCSessionInfo> m_sessions;
    bool m_drawn = false;
    QVBoxLayout* m_column;
    QPointer<WCCDetailsWidget> m_details;
};

} // namespace qv::newui
