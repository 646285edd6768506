#pragma once
// The cards WalletConnect's sheets and pages are made of: the header with its close button, the dapp with
// its verification badge, the scam warning, the wallet with its address to copy, the permissions asked
// for and the message to sign. Each shows its inputs and keeps no state.

#include "ui/classic/kit/web_image.h"
#include "web3/wallet_connect/bottom_sheet_service.h"
#include "web3/wallet_connect/wc_permissions_mapper.h"

#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qv::newui {

class ModernButton;

// Picks the dapp card's action line.
enum class WCDappCardAction { connect, sign, connected };

// An address of at most 14 characters whole; a longer one as its first 6, "..." and its last 7.
QString shortenWCAddress(const QString& address);

// The dapp's sign of verification: green "Verified", amber "Not Verified", or nothing (none given, or a
// scam, which the banner tells instead).
struct WCVerifyBadgeLook {
    bool shown = false;
    QString text;
    QColor color;
};
WCVerifyBadgeLook verifyBadgeLook(const std::optional<WCVerifyContext>& verifyContext);
bool showsScamBanner(const std::optional<WCVerifyContext>& verifyContext);

// A rounded card in the theme's container colour.
class WCCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRadius = 16;
    explicit WCCard(const QString& name, QWidget* parent = nullptr);
};

class WCSheetHeader : public QWidget {
    Q_OBJECT
public:
    // `onClose` runs on the round close button at the start; the title is centred.
    WCSheetHeader(const QString& title, std::function<void()> onClose, QWidget* parent = nullptr);
    ModernButton* closeButton() const { return m_close; }

private:
    ModernButton* m_close;
};

class WCDappCard : public WCCard {
    Q_OBJECT
public:
    static constexpr int kIconSize = 64;
    // The icon is fetched through `images`; without an address, or when it does not load, the
    // WalletConnect icon shows.
    WCDappCard(const QString& name, const std::optional<QString>& iconUrl, const QString& subtitle,
               WCDappCardAction action, const std::optional<WCVerifyContext>& verifyContext,
               kit::WebImageLoaderPtr images = nullptr, QWidget* parent = nullptr);
};

class WCScamBanner : public QFrame {
    Q_OBJECT
public:
    explicit WCScamBanner(QWidget* parent = nullptr);
};

// A label at the start and its value at the end, cut with an ellipsis; the row reacts to taps only with
// an `onTap`.
class WalletDetailEntry : public QWidget {
    Q_OBJECT
public:
    WalletDetailEntry(const QString& label, const QString& value, std::function<void()> onTap = {},
                      QWidget* parent = nullptr);
    bool isTappable() const { return bool(m_onTap); }
    // The value as shown.
    QString shownValue() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    std::function<void()> m_onTap;
    QString m_value;
    QLabel* m_label;
    QLabel* m_valueLabel;
};

class WCWalletCard : public WCCard {
    Q_OBJECT
public:
    // The address row copies the whole address (as sensitive data) when tapped, unless it is empty.
    WCWalletCard(const QString& walletName, const QString& address, QWidget* parent = nullptr);
};

// Nothing at all for no permissions.
class WCPermissionsCard : public WCCard {
    Q_OBJECT
public:
    explicit WCPermissionsCard(const QList<WCPermission>& permissions, QWidget* parent = nullptr);
};

class WCMessageCard : public WCCard {
    Q_OBJECT
public:
    // The message is selectable for copying; each row comes after a thin divider.
    WCMessageCard(const QString& message, const QList<WCMessageRow>& rows, QWidget* parent = nullptr);
};

} // namespace qv::newui
