#include "corvane/dex_operation_state.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_exception.h"

#include <prefs/preferences.h>

#include <QJsonDocument>
#include <QJsonParseError>

#include <stdexcept>

namespace qv {

namespace {

template <class T, class V> void assign(reactive::Observable<T>& field, V value) {
    reactive::runInAction([&] { field.set(T(std::move(value))); });
}

QCoro::Task<void> recordNothing(QString) {
    co_return;
}

QString reviewBody(const DexOperationState& state, const CorvanePreview& preview) {
    return preview.call.description + QStringLiteral("\n\n") +
           state.tr("Estimated network fee", "Оценка комиссии сети") + QStringLiteral(": ") +
           units(preview.fee, 18, 10) + QStringLiteral(" BNB");
}

// Parsed outside the coroutine that reads it.
std::optional<QJsonObject> decodeSaved(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("a saved DEX operation is not a JSON object");
    return document.object();
}

void writeSaved(qvprefs::Preferences& preferences, const QString& key,
                const std::optional<QJsonObject>& value) {
    try {
        if (value)
            preferences.setString(key,
                                  QString::fromUtf8(QJsonDocument(*value).toJson(QJsonDocument::Compact)));
        else
            preferences.remove(key);
    } catch (const qvprefs::StorageError&) {
        throw CorvaneException(QStringLiteral("Could not save operation status."));
    }
}

} // namespace

DexOperationState::DexOperationState(std::shared_ptr<CorvaneClient> chain, DexActions actions,
                                     std::shared_ptr<qvprefs::Preferences> preferences, bool russian)
    : m_chain(std::move(chain)), m_actions(std::move(actions)), m_preferences(std::move(preferences)),
      m_russian(russian) {
    if (!m_chain || !m_preferences)
        throw std::invalid_argument("a DEX page needs its chain client and the preferences");
}

QString DexOperationState::tr(const char* english, const char* russian) const {
    return QString::fromUtf8(m_russian ? russian : english);
}

QString DexOperationState::storagePrefix() const {
    return QStringLiteral("corvane.dex.56.") + m_chain->session().maker().toLower();
}

QCoro::Task<std::optional<QJsonObject>> DexOperationState::saved(QString key) {
    std::optional<QJsonObject> value = decodeSaved(m_preferences->getString(key));
    co_return value;
}

QCoro::Task<void> DexOperationState::save(QString key, std::optional<QJsonObject> value) {
    writeSaved(*m_preferences, key, value);
    co_return;
}

QString DexOperationState::describe(std::exception_ptr failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const DexApiException& e) {
        const int status = e.statusCode();
        if (status == 425 || status == 429 || status >= 500)
            return tr("Still awaiting confirmation or DEX is unavailable. Check the saved operation before "
                      "retrying.",
                      "Ожидается подтверждение или DEX недоступен. Проверьте сохранённую операцию перед "
                      "повтором.");
        return e.message();
    } catch (const CorvaneException& e) {
        return e.message();
    } catch (...) {
    }
    return tr("Operation not completed. Refresh its status.", "Операция не завершена. Обновите статус.");
}

QCoro::Task<bool> DexOperationState::confirm(QString title, QString body) {
    if (!m_shown || !dialog)
        co_return false;
    std::shared_ptr<DexOperationState> self = shared_from_this();
    QCoro::Task<bool> asked = dialog(std::move(title), std::move(body));
    const bool yes = co_await std::move(asked);
    co_return yes && self->m_shown;
}

QCoro::Task<void> DexOperationState::transaction(CorvaneCall call, CorvaneBroadcastRecord record) {
    std::shared_ptr<DexOperationState> self = shared_from_this();
    CorvaneSession& session = m_chain->session();
    QCoro::Task<std::optional<QString>> pendingNow = session.pendingHash();
    if ((co_await std::move(pendingNow)).has_value())
        throw CorvaneException(QString::fromLatin1("Check the pending transaction first."));
    QCoro::Task<CorvanePreview> simulated = m_chain->simulate(call);
    const CorvanePreview preview = co_await std::move(simulated);
    QCoro::Task<bool> asked =
        confirm(tr("Review transaction", "Проверка транзакции"), reviewBody(*this, preview));
    if (!(co_await std::move(asked)) || !self->m_shown)
        co_return;
    if (!m_actions.authorize)
        co_return;
    QCoro::Task<bool> authorised = m_actions.authorize();
    if (!(co_await std::move(authorised)) || !self->m_shown)
        co_return;
    session.assertCurrent();
    if (!m_actions.send)
        throw std::logic_error("a DEX page without its send");
    QCoro::Task<QString> sent =
        m_actions.send(call, record ? std::move(record) : CorvaneBroadcastRecord(recordNothing));
    const QString hash = co_await std::move(sent);
    if (self->m_shown)
        assign(m_pending, std::optional<QString>(hash));
    QCoro::Task<void> waited = m_chain->waitForReceipt(hash);
    co_await std::move(waited);
    if (self->m_shown)
        assign(m_notice,
               std::optional<QString>(tr("Confirmed. Review the next step with a fresh quote.",
                                         "Подтверждено. Проверьте следующий шаг по свежей котировке.")));
}

QCoro::Task<void> DexOperationState::work(std::function<QCoro::Task<void>()> action) {
    if (m_busy.get() || m_loading.get())
        co_return;
    std::shared_ptr<DexOperationState> self = shared_from_this();
    reactive::runInAction([&] {
        m_busy.set(true);
        m_error.set(std::nullopt);
        m_notice.set(std::nullopt);
    });
    std::optional<QString> failure;
    try {
        QCoro::Task<void> ran = action();
        co_await std::move(ran);
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!self->m_shown)
        co_return;
    if (failure)
        assign(m_error, failure);
    QCoro::Task<void> reloaded = refresh();
    co_await std::move(reloaded);
    if (self->m_shown)
        assign(m_busy, false);
}

QCoro::Task<void> DexOperationState::refresh() {
    std::shared_ptr<DexOperationState> self = shared_from_this();
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<QString>> pendingNow = m_chain->session().pendingHash();
        const std::optional<QString> hash = co_await std::move(pendingNow);
        if (self->m_shown)
            assign(m_pending, hash);
        if (load && self->m_shown) {
            QCoro::Task<void> loaded = load();
            co_await std::move(loaded);
        }
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!self->m_shown)
        co_return;
    reactive::runInAction([&] {
        if (failure)
            m_error.set(failure);
        m_loading.set(false);
    });
}

} // namespace qv
