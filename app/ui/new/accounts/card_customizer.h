#pragma once
// The page on which the user changes the look of one balance card (design, colour, icon style), names
// its account and, where allowed, archives it. It works on a store made for the opening; the choices are
// saved whenever the page goes, however it goes.

#include "dashboard/accounts/account_list_item.h"
#include "dashboard/card_customizer_bloc.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace qv {
class DashboardViewModel;
class ServiceRegistry;
} // namespace qv

namespace qv::newui {

class BalanceCard;

struct CardCustomizerOptions {
    bool asPage = false;
    bool canHide = false;
    bool lightningMode = false;
};

class CardCustomizer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 32;
    static QString key() { return QStringLiteral("card_customizer_page"); }
    static QString previewKey() { return QStringLiteral("card_customizer_preview"); }
    static QString nameFieldKey() { return QStringLiteral("card_customizer_name_field_key"); }
    static QString designTileKey(int index) {
        return QStringLiteral("card_customizer_design_tile_%1").arg(index);
    }
    static QString iconPanelKey() { return QStringLiteral("card_customizer_icon_style_panel"); }
    static QString iconTileKey(int index) {
        return QStringLiteral("card_customizer_icon_style_%1").arg(index);
    }
    static QString colorKey(int index) { return QStringLiteral("card_customizer_color_%1").arg(index); }
    static QString archiveRowKey() { return QStringLiteral("card_customizer_archive_row_key"); }
    static QString archiveAlertKey() { return QStringLiteral("card_customizer_archive_alert"); }
    static QString saveErrorKey() { return QStringLiteral("card_customizer_save_error"); }

    // `finish` closes the page, with true once the archive was confirmed.
    CardCustomizer(std::shared_ptr<CardCustomizerBloc> bloc, QString currencyName,
                   std::optional<AccountListItem> account, std::optional<QString> fiatBalance,
                   std::function<void(std::optional<bool>)> finish, QWidget* parent = nullptr);
    ~CardCustomizer() override;

    // Makes a store for the opening, shows the page (pushed with `asPage`, else in a sheet over the
    // context), saves the choices once it went and, when the archive was confirmed, hides the card.
    // True when the card was archived; false also when a save failed, which the user is told.
    static QCoro::Task<bool> show(std::optional<AccountListItem> account, QWidget* context,
                                  std::shared_ptr<DashboardViewModel> dashboard, ServiceRegistry& registry,
                                  CardCustomizerOptions options = {});

    bool isAccount() const { return m_account.has_value(); }
    QString title() const;
    BalanceCard* preview() const { return m_preview; }
    QLineEdit* nameField() const { return m_name; }
    QWidget* iconPanel() const { return m_iconPanel; }

    // Asks for the archive's confirmation and closes the page with true once given.
    QCoro::Task<void> requestArchive();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void build();
    void placePreview();
    void onState(const CardCustomizerState& state);
    void close(std::optional<bool> result);

    std::shared_ptr<CardCustomizerBloc> m_bloc;
    QString m_currencyName;
    std::optional<AccountListItem> m_account;
    std::optional<QString> m_fiatBalance;
    std::function<void(std::optional<bool>)> m_finish;
    int m_subscription = 0;
    QString m_shownName;
    BalanceCard* m_preview = nullptr;
    QLineEdit* m_name = nullptr;
    QWidget* m_designRow = nullptr;
    QWidget* m_iconPanel = nullptr;
    QWidget* m_iconRow = nullptr;
    QWidget* m_colors = nullptr;
    bool m_closing = false;
};

} // namespace qv::newui
