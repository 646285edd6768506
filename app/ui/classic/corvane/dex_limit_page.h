#pragma once
// Limit orders of one DEX market and side: an order is built, checked, approved when its allowance is
// short, signed, saved and only then submitted, so a signed order is never lost nor silently sent twice;
// the saved order blocks new ones until the backend answers it or lists it. The page also follows the
// market's open orders and history, cancels open orders by signature, keeps the keeper's execution gas
// topped up (the transfer's hash saved before its broadcast) and, in the WBNB market, wraps BNB.
// The page keeps its own state; it shares the DEX pages' saved-state writer and collapsible groups.

#include "corvane/dex_client.h"
#include "corvane/dex_group.h"
#include "corvane/dex_operation_state.h"

#include "ui/classic/auth/corvane_kit.h"

#include <qvreactive/reactive.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qvprefs {
class Preferences;
}

namespace qv {

struct DexLimitPageArguments {
    std::shared_ptr<DexClient> client;
    DexMarket market = DexMarket::usdt;
    bool buy = true;
    DexActions actions;
    std::shared_ptr<qvprefs::Preferences> preferences;
    bool russian = false;
    // Unix time in milliseconds: the salt's lower bound and the age of the ticker.
    std::function<qint64()> clock;
};

class DexLimitPage : public QWidget {
    Q_OBJECT
public:
    static QString backKey() { return QStringLiteral("limit_back"); }
    static QString refreshIconKey() { return QStringLiteral("limit_refresh_icon"); }
    static QString refreshKey() { return QStringLiteral("limit_refresh"); }
    static QString progressKey() { return QStringLiteral("limit_progress"); }
    static QString errorKey() { return QStringLiteral("limit_error"); }
    static QString noticeKey() { return QStringLiteral("limit_notice"); }
    static QString pendingKey() { return QStringLiteral("limit_pending"); }
    static QString viewKey() { return QStringLiteral("limit_view"); }
    static QString checkKey() { return QStringLiteral("limit_check"); }
    static QString savedKey() { return QStringLiteral("limit_saved"); }
    static QString retryKey() { return QStringLiteral("limit_retry"); }
    static QString balanceKey() { return QStringLiteral("limit_balance"); }
    static QString priceLineKey() { return QStringLiteral("limit_market_price"); }
    static QString amountKey() { return QStringLiteral("limit_amount"); }
    static QString maxKey() { return QStringLiteral("limit_amount_max"); }
    static QString priceKey() { return QStringLiteral("limit_price"); }
    // "limit_chip_0", "limit_chip_100", "limit_chip_500".
    static QString chipKey(int premium) { return QStringLiteral("limit_chip_") + QString::number(premium); }
    static QString daysKey() { return QStringLiteral("limit_days"); }
    static QString placeKey() { return QStringLiteral("limit_place"); }
    static QString wrapAmountKey() { return QStringLiteral("limit_wrap_amount"); }
    static QString maxBnbKey() { return QStringLiteral("limit_max_bnb"); }
    static QString maxWbnbKey() { return QStringLiteral("limit_max_wbnb"); }
    static QString wrapKey() { return QStringLiteral("limit_wrap"); }
    static QString unwrapKey() { return QStringLiteral("limit_unwrap"); }
    static QString gasFreeKey() { return QStringLiteral("limit_gas_free"); }
    static QString gasReservedKey() { return QStringLiteral("limit_gas_reserved"); }
    static QString gasAmountKey() { return QStringLiteral("limit_gas_amount"); }
    static QString gasMaxKey() { return QStringLiteral("limit_gas_max"); }
    static QString topupKey() { return QStringLiteral("limit_topup"); }
    static QString gasTransferKey() { return QStringLiteral("limit_gas_transfer"); }
    static QString creditKey() { return QStringLiteral("limit_credit"); }
    // The order row's cancel button: "limit_cancel_" and the order hash.
    static QString cancelKey(const QString& hash) { return QStringLiteral("limit_cancel_") + hash; }
    static QString dialogCancelKey() { return QStringLiteral("limit_dialog_cancel"); }
    static QString dialogConfirmKey() { return QStringLiteral("limit_dialog_confirm"); }

    explicit DexLimitPage(DexLimitPageArguments arguments, QWidget* parent = nullptr);
    ~DexLimitPage() override;

    QString title() const;
    // The route's back guard: leaving is refused while an action runs.
    bool onBackRequest() const { return !m_busy.get(); }
    bool idle() const { return !m_busy.get() && !m_loading.get(); }
    bool busy() const { return m_busy.get(); }
    bool loading() const { return m_loading.get(); }
    std::optional<QString> error() const { return m_error.get(); }
    std::optional<QString> notice() const { return m_notice.get(); }
    std::optional<QString> pending() const { return m_pending.get(); }
    std::optional<QString> gasTransfer() const { return m_gasTransfer.get(); }
    std::optional<QJsonObject> savedOrder() const { return m_savedOrder.get(); }
    QJsonArray openOrders() const { return m_openOrders.get(); }
    QJsonArray orderHistory() const { return m_orderHistory.get(); }
    bool priceSet() const { return m_priceSet; }

    QString baseKey() const;
    QString orderKey() const;
    QString gasKey() const;

    QCoro::Task<void> refresh();
    // Runs one action of the page; nothing while another runs or before the first refresh ended.
    QCoro::Task<void> work(std::function<QCoro::Task<void>()> action);
    QString describe(std::exception_ptr failure) const;
    QCoro::Task<bool> confirm(QString title, QString body);
    QCoro::Task<void> transaction(CorvaneCall call, bool topup = false);
    QCoro::Task<void> place();
    QCoro::Task<void> submitSaved();
    QCoro::Task<void> cancel(QJsonObject order);
    QCoro::Task<void> maxOrder();
    QCoro::Task<void> maxNative(bool gasField, std::optional<QString> token = std::nullopt);
    QCoro::Task<void> wrap(bool unwrap);
    QCoro::Task<void> topup();
    QCoro::Task<void> checkCredit();
    std::optional<QString> suggestedPrice(int premium) const;
    void applyPrice(int premium);

private:
    struct Control {
        QPointer<QWidget> widget;
        std::function<bool()> enabled;
    };
    QWidget* screen(const CorvaneThemeData& theme);
    void orderPanel(const CorvaneThemeData& theme, QVBoxLayout* column);
    void wrapPanel(const CorvaneThemeData& theme, QVBoxLayout* column);
    void gasPanel(const CorvaneThemeData& theme, QVBoxLayout* column);
    void ordersPanel(const CorvaneThemeData& theme, QVBoxLayout* column);
    QWidget* orderRow(const QJsonObject& order, bool open, const CorvaneThemeData& theme);
    QPushButton* button(const QString& label, const QString& key, const char* kind,
                        std::function<QCoro::Task<void>()> action, std::function<bool()> enabled = {});
    QLineEdit* field(QVBoxLayout* column, const QString& key, const QString& label, const CorvaneThemeData& theme,
                     QString* text, std::function<bool()> enabled = {});
    void run(std::function<QCoro::Task<void>()> action);
    // Tab follows the screen from top to bottom, also through rows made after the screen.
    void orderTabs();
    void bind(std::function<void()> update);
    QString say(const char* english, const char* russian) const;
    QString symbol() const;
    QString payToken() const;
    bool shown() const { return m_shown; }
    void setField(QLineEdit* field, QString* text, const QString& value);
    QCoro::Task<void> save(QString key, std::optional<QJsonObject> value);

    DexLimitPageArguments m_args;
    // The DEX pages' saved-state writer and its key prefix.
    std::shared_ptr<DexOperationState> m_store;
    std::shared_ptr<DexGroupStorage> m_groups = std::make_shared<DexGroupStorage>();
    bool m_shown = true;

    // Kept outside the fields so that a theme rebuild shows them again.
    QString m_amountText;
    QString m_priceText;
    QString m_wrapText;
    QString m_gasText = QStringLiteral("0.0006");
    QPointer<QLineEdit> m_amount, m_price, m_wrapField, m_gas;
    bool m_priceSet = false;

    reactive::Observable<int> m_days{7};
    reactive::Observable<std::optional<qint64>> m_tickerTime{std::nullopt};
    reactive::Observable<bool> m_busy{false};
    reactive::Observable<bool> m_loading{true};
    reactive::Observable<std::optional<QString>> m_error{std::nullopt};
    reactive::Observable<std::optional<QString>> m_notice{std::nullopt};
    reactive::Observable<std::optional<QString>> m_pending{std::nullopt};
    reactive::Observable<std::optional<QString>> m_gasTransfer{std::nullopt};
    reactive::Observable<std::optional<QJsonObject>> m_gasBalance{std::nullopt};
    reactive::Observable<std::optional<QJsonObject>> m_marketTicker{std::nullopt};
    reactive::Observable<std::optional<QJsonObject>> m_savedOrder{std::nullopt};
    reactive::Observable<QJsonArray> m_openOrders{QJsonArray()};
    reactive::Observable<QJsonArray> m_orderHistory{QJsonArray()};
    reactive::Observable<QJsonArray> m_gasEntries{QJsonArray()};
    reactive::Observable<std::optional<BigInt>> m_walletBalance{std::nullopt};
    // Bumped each second so that the chips follow the ticker's age.
    reactive::Observable<int> m_tick{0};

    QPointer<QWidget> m_frame;
    std::vector<Control> m_controls;
    std::vector<reactive::Disposer> m_autoruns;
};

} // namespace qv
