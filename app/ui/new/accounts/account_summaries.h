#pragma once
// The account panels the archive and unarchive confirmations share: the account's number and name, its
// funds with their currency, and the content of the archive confirmation for a funded or an empty
// account.

#include "dashboard/accounts/account_list_item.h"

#include <QColor>
#include <QFrame>

#include <optional>

class QLabel;

namespace qv::newui {

// "3. Savings": the number (index plus one) and the trimmed label, or "Unnamed Account" when blank.
QString accountShownName(const AccountListItem& account);
QString accountNumberPrefix(const AccountListItem& account);
// The icon of the balance's currency: its own path, else the full-icon asset named for the currency.
QString currencyIconPath(const Money& balance);

// A rounded panel in the container colour (radius 18, padding 14 by 12), optionally bordered.
class SummaryPanel : public QFrame {
    Q_OBJECT
public:
    explicit SummaryPanel(std::optional<QColor> border = std::nullopt, QWidget* parent = nullptr);
    std::optional<QColor> border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_border;
};

class AccountSummary : public SummaryPanel {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("account_summary"); }
    explicit AccountSummary(const AccountListItem& account, QWidget* parent = nullptr);
    QString shownText() const;

protected:
    // A blank label reads "Unnamed Account" in the language of the moment.
    void changeEvent(QEvent* event) override;

private:
    void showName();

    AccountListItem m_account;
    QLabel* m_name;
};

class AccountFundsSummary : public SummaryPanel {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("account_funds_summary"); }
    AccountFundsSummary(const AccountListItem& account, const std::optional<QString>& fiatText,
                        const QColor& borderColor, QWidget* parent = nullptr);
};

class ArchiveConfirmationContent : public QWidget {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("archive_confirmation_content"); }
    // The funded account's border colour: dark on the light theme, amber on the others.
    static QColor fundedBorderColor();
    ArchiveConfirmationContent(const AccountListItem& account, const std::optional<QString>& fiatText,
                               bool funded, QWidget* parent = nullptr);
};

} // namespace qv::newui
