#pragma once
// The pages a payment for another network opens over the send page: the choice between switching to
// one of the user's wallets of that network and swapping the current wallet's funds, and the list of
// compatible wallets when there are several.

#include "core/wallet_info.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace qv::newui {

class NewPrimaryButton;
class NetworkDecisionPage;

struct NetworkDecisionOptions {
    QString title;
    QString description;
    QString targetIcon;
    // When given, the header shows the source network, an arrow and the target network.
    QString sourceIcon;
    QString primaryLabel;
    QString primaryIcon;
    std::function<void(NetworkDecisionPage& page)> onPrimary;
    QString secondaryLabel;
    QString secondaryIcon;
    // Null: the second button closes the page.
    std::function<void(NetworkDecisionPage& page)> onSecondary;
    // When given, sets the four texts above from the text table: at build and on a language change.
    std::function<void(NetworkDecisionOptions& texts)> fillTexts;
};

class NetworkDecisionPage : public QWidget {
    Q_OBJECT
public:
    explicit NetworkDecisionPage(NetworkDecisionOptions options, QWidget* parent = nullptr);
    const NetworkDecisionOptions& options() const { return m_options; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    NetworkDecisionOptions m_options;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    NewPrimaryButton* m_primary = nullptr;
    NewPrimaryButton* m_secondary = nullptr;
};

// Its route yields the chosen wallet (a std::shared_ptr<WalletInfo>), or nothing.
class SwitchNetworkWalletPage : public QWidget {
    Q_OBJECT
public:
    SwitchNetworkWalletPage(const QString& networkName, const QString& networkIcon,
                            QList<std::shared_ptr<WalletInfo>> wallets, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QString m_networkName;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};

} // namespace qv::newui
