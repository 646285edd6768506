#pragma once
// What every DEX page that sends transactions does alike, without its widgets: one running action at a
// time, the loading of the page's data, one error and one status text, the session's pending
// transaction, the send flow (pending check, fee preview, review, authorisation, send, receipt) and the
// page's saved state in the preferences. Once the page is gone (`detach`) nothing changes any more.

#include "corvane/corvane_call.h"
#include "corvane/corvane_page_choice.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qvprefs {
class Preferences;
}

namespace qv {

class CorvaneClient;

class DexOperationState : public std::enable_shared_from_this<DexOperationState> {
public:
    DexOperationState(std::shared_ptr<CorvaneClient> chain, DexActions actions,
                      std::shared_ptr<qvprefs::Preferences> preferences, bool russian);

    // The page's own data, read by every refresh.
    std::function<QCoro::Task<void>()> load;
    // The page's review dialog; true for "Confirm". None declines.
    std::function<QCoro::Task<bool>(QString title, QString body)> dialog;

    // The page is gone: later steps of running operations change nothing and show nothing.
    void detach() { m_shown = false; }
    bool shown() const { return m_shown; }

    const std::shared_ptr<CorvaneClient>& chain() const { return m_chain; }
    const DexActions& actions() const { return m_actions; }
    bool russian() const { return m_russian; }

    const reactive::Observable<bool>& busy() const { return m_busy; }
    const reactive::Observable<bool>& loading() const { return m_loading; }
    const reactive::Observable<std::optional<QString>>& error() const { return m_error; }
    const reactive::Observable<std::optional<QString>>& notice() const { return m_notice; }
    const reactive::Observable<std::optional<QString>>& pending() const { return m_pending; }
    // Neither busy nor loading: what every button, field and the refresh action ask.
    bool idle() const { return !m_busy.get() && !m_loading.get(); }
    // The page's own status text after one of its steps (shown while the page is).
    void setNotice(std::optional<QString> notice) {
        if (m_shown)
            reactive::runInAction([&] { m_notice.set(std::move(notice)); });
    }

    // "corvane.dex.56." and the wallet address in lower case.
    QString storagePrefix() const;
    // The JSON object under the key; none when absent. A value that is not an object fails.
    QCoro::Task<std::optional<QJsonObject>> saved(QString key);
    // None removes the key. CorvaneException "Could not save operation status." when the store refuses.
    QCoro::Task<void> save(QString key, std::optional<QJsonObject> value);

    // The send flow; a declined review or authorisation ends quietly. `record` gets the hash before the
    // broadcast.
    QCoro::Task<void> transaction(CorvaneCall call, CorvaneBroadcastRecord record = {});
    QCoro::Task<bool> confirm(QString title, QString body);
    // Runs the action as the page's one operation, then refreshes; its failure becomes the error text.
    QCoro::Task<void> work(std::function<QCoro::Task<void>()> action);
    // Reads the pending transaction and the page's data; always ends loading.
    QCoro::Task<void> refresh();
    QString describe(std::exception_ptr failure) const;
    QString tr(const char* english, const char* russian) const;

private:
    std::shared_ptr<CorvaneClient> m_chain;
    DexActions m_actions;
    std::shared_ptr<qvprefs::Preferences> m_preferences;
    bool m_russian = false;
    bool m_shown = true;
    reactive::Observable<bool> m_busy{false};
    reactive::Observable<bool> m_loading{true};
    reactive::Observable<std::optional<QString>> m_error{std::nullopt};
    reactive::Observable<std::optional<QString>> m_notice{std::nullopt};
    reactive::Observable<std::optional<QString>> m_pending{std::nullopt};
};

} // namespace qv
