#include "securestore/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace qvsecure {

// Held by the operation whose turn it is; hands the turn on when the operation ends.
class KeychainSecureStore::Turn {
public:
    explicit Turn(Queue* queue) : m_queue(queue) {}
    Turn(Turn&& other) noexcept : m_queue(std::exchange(other.m_queue, nullptr)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
        if (m_queue)
            m_queue->release();
    }

private:
    Queue* m_queue;
};

bool KeychainSecureStore::Queue::Awaiter::await_ready() {
    if (queue->m_busy)
        return false;
    queue->m_busy = true;
    return true;
}

KeychainSecureStore::Turn KeychainSecureStore::Queue::Awaiter::await_resume() {
    return Turn(queue);
}

void KeychainSecureStore::Queue::release() {
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight to the next operation; the queue stays busy.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    next.resume();
}

namespace {

struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
template <class J> using JobPtr = std::unique_ptr<J, JobDeleter>;

template <class J> JobPtr<J> makeJob(const QString& service, const QString& key) {
    JobPtr<J> job(new J(service));
    job->setAutoDelete(false);
    // QtKeychain would otherwise keep secrets in a plain settings file when no key store answers.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and resumes once it has finished. Some backends report an error from inside start(),
// so the result is always delivered through the event loop, after the coroutine has suspended.
struct JobRun {
    QKeychain::Job* job;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        QObject::connect(
            job, &QKeychain::Job::finished, job, [handle](QKeychain::Job*) { handle.resume(); },
            Qt::QueuedConnection);
        job->start();
    }
    void await_resume() const noexcept {}
};

[[noreturn]] void fail(const QKeychain::Job& job, const char* operation) {
    using Kind = SecureStoreError::Kind;
    Kind kind = Kind::failed;
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        kind = Kind::unavailable;
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        kind = Kind::accessDenied;
        break;
    default:
        break;
    }
    throw SecureStoreError(kind, QStringLiteral("the secure store could not %1 an entry: %2")
                                     .arg(QLatin1String(operation), job.errorString()));
}

} // namespace

const QString KeychainSecureStore::indexKey = QStringLiteral(".entry-index");

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

void KeychainSecureStore::checkKey(const QString& key) {
    if (key == indexKey)
        throw std::invalid_argument("this key name is reserved by the secure store");
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::readEntry(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await JobRun{job.get()};
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job, "read");
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::writeEntry(QString key, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await JobRun{job.get()};
    if (job->error() != QKeychain::NoError)
        fail(*job, "write");
}

QCoro::Task<> KeychainSecureStore::removeEntry(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await JobRun{job.get()};
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job, "remove");
}

QCoro::Task<QStringList> KeychainSecureStore::readIndex() {
    const std::optional<QString> text = co_await readEntry(indexKey);
    if (!text)
        co_return QStringList();
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    QStringList keys;
    bool valid = document.isArray();
    for (const QJsonValue& item : document.array()) {
        valid = valid && item.isString();
        keys.push_back(item.toString());
    }
    // Without the list, removeAll could not find the entries; refusing is better than forgetting them.
    if (!valid)
        throw SecureStoreError(SecureStoreError::Kind::failed,
                               QStringLiteral("the list of secure store entries is unreadable"));
    co_return keys;
}

QCoro::Task<> KeychainSecureStore::writeIndex(QStringList keys) {
    co_await writeEntry(
        indexKey,
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)));
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    checkKey(key);
    const Turn turn = co_await m_queue.next();
    co_return co_await readEntry(key);
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
    checkKey(key);
    const Turn turn = co_await m_queue.next();
    QStringList keys = co_await readIndex();
    if (!keys.contains(key)) {
        keys.push_back(key);
        co_await writeIndex(keys);
    }
    co_await writeEntry(key, value);
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
    checkKey(key);
    const Turn turn = co_await m_queue.next();
    co_await removeEntry(key);
    QStringList keys = co_await readIndex();
    if (keys.removeAll(key) > 0)
        co_await writeIndex(keys);
}

QCoro::Task<QMap<QString, QString>> KeychainSecureStore::readAll() {
    const Turn turn = co_await m_queue.next();
    QMap<QString, QString> entries;
    // Awaited values go to locals first: g++ 12 mishandles a co_await in a range-for or an if condition.
    const QStringList keys = co_await readIndex();
    for (const QString& key : keys) {
        const std::optional<QString> value = co_await readEntry(key);
        if (value)
            entries.insert(key, *value);
    }
    co_return entries;
}

QCoro::Task<> KeychainSecureStore::removeAll() {
    const Turn turn = co_await m_queue.next();
    const QStringList keys = co_await readIndex();
    for (const QString& key : keys)
        co_await removeEntry(key);
    co_await removeEntry(indexKey);
}

} // namespace qvsecure
