#pragma once
// The one door into the product's additions on BNB Smart Chain: the entry card, and the visit behind it
// and behind every other way in. A visit makes sure the current wallet is an EVM wallet on chain 56,
// makes one session and one chain client for it, and pushes the page its arguments choose; the page
// acts through them only, so it can never act for another wallet or chain.

#include "corvane/corvane_page_choice.h"
#include "corvane/qova_corvane_session.h"

#include "core/link_opener.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class CorvaneClient;
class DashboardViewModel;
class EVM;
class ServiceRegistry;

// What a visit needs beyond the dashboard's view model; every member unset takes the application's own.
struct CorvaneEntryServices {
    // Pages by type name; none shows each page's no-route page.
    ServiceRegistry* registry = nullptr;
    // The EVM proxy; none: the global one.
    EVM* evm = nullptr;
    // The selected chain of the current wallet; none: the proxy's answer.
    std::function<std::optional<int>()> selectedChain;
    // Moves the current wallet to chain 56; none: the view model's `selectChain`.
    std::function<QCoro::Task<void>()> selectChain;
    // The visit's session; none: a session on the view model with `session` as its services.
    std::function<std::shared_ptr<QovaCorvaneSession>()> makeSession;
    QovaCorvaneSessionServices session;
    LinkOpener opener;
};

// What the page of a visit is built from (the argument of its registered page type).
struct CorvaneVisit {
    std::shared_ptr<DashboardViewModel> model;
    std::shared_ptr<QovaCorvaneSession> session;
    std::shared_ptr<CorvaneClient> client;
    CorvaneOpenArgs args;
    std::function<QCoro::Task<bool>()> authorize;
    std::function<void(QString hash)> openTransaction;
    // Only for the DEX operation pages.
    std::optional<DexActions> actions;
    // Starts a nested visit from the page (the wrap page, legacy range positions).
    std::function<void(QWidget* context, CorvaneOpenArgs args)> openNested;
};

// The language of the product's texts: Russian when the application's language setting is Russian.
bool corvaneRussian(const QString& languageCode);

class CorvaneEntry : public QWidget {
    Q_OBJECT
public:
    static QString cardKey() { return QStringLiteral("corvane_entry_card"); }
    static QString evmDialogKey() { return QStringLiteral("corvane_entry_evm_ok"); }
    static QString switchCancelKey() { return QStringLiteral("corvane_entry_switch_cancel"); }
    static QString switchKey() { return QStringLiteral("corvane_entry_switch"); }
    static QString sendCancelKey() { return QStringLiteral("corvane_send_cancel"); }
    static QString sendKey() { return QStringLiteral("corvane_send_confirm"); }

    CorvaneEntry(std::shared_ptr<DashboardViewModel> model, CorvaneEntryServices services,
                 QWidget* parent = nullptr);

    // The visit: completes when its page is closed or the flow ends; failures end in a message bar.
    static QCoro::Task<void> open(QPointer<QWidget> context, std::shared_ptr<DashboardViewModel> model,
                                  CorvaneEntryServices services, CorvaneOpenArgs args = {});
    // A visit for the trade: `buy` absent opens the programme page, true buys KVN, false sells it.
    static QCoro::Task<void> openDexTrade(QPointer<QWidget> context, std::shared_ptr<DashboardViewModel> model,
                                          CorvaneEntryServices services, std::optional<bool> buy,
                                          CorvaneOpenArgs args = {});
    // The token swap: through the DEX navigation around the context (the dashboard's DEX tab) when there
    // is one that opens it, else a visit of its own on the default market.
    static QCoro::Task<void> openKvnSwap(QPointer<QWidget> context, std::shared_ptr<DashboardViewModel> model,
                                         CorvaneEntryServices services, bool buy);
    // The PIN, then the TOTP code when two-factor authentication guards sends to non-contacts.
    static QCoro::Task<bool> authorize(QPointer<QWidget> context, std::shared_ptr<DashboardViewModel> model);
    // The wallet's send dialog of a visit's session over its page: true only for "Send".
    static QCoro::Task<bool> askSend(QPointer<QWidget> context, CorvaneSendDialog dialog);

private:
    std::shared_ptr<DashboardViewModel> m_model;
    CorvaneEntryServices m_services;
};

} // namespace qv
