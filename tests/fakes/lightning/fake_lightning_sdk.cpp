#include "lightning/fake_lightning_sdk.h"

#include <qvcommon/encoding.h>

namespace qv::test {

using namespace lightning_sdk;

namespace {
// co_return of a member or map element would move the scripted answer out of the fake.
template <class T> T copyOf(const T& value) {
    return value;
}
} // namespace

QString fakeBolt11Invoice(std::optional<std::uint64_t> amountMsat, const QString& hrpPrefix) {
    std::string hrp = hrpPrefix.toStdString();
    // Whole millisatoshis in pico-bitcoin: one msat is ten pico.
    if (amountMsat)
        hrp += std::to_string(*amountMsat * 10) + "p";
    const qvcommon::Bytes filler(120, 7);
    return QString::fromStdString(qvcommon::bech32Encode(hrp, filler, qvcommon::Bech32Variant::bech32, 1023));
}

void FakeLightningConnection::emitEvent(const Event& event) {
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        listener(event);
}

QCoro::Task<void> FakeLightningConnection::syncWallet() {
    synced = true;
    co_return;
}

QCoro::Task<std::uint64_t> FakeLightningConnection::balanceSat() {
    if (balanceError)
        throw *balanceError;
    co_return balance;
}

QCoro::Task<QString> FakeLightningConnection::receiveBolt11(QString description,
                                                            std::optional<std::uint64_t> amountSat) {
    lastInvoiceDescription = description;
    lastInvoiceAmount = amountSat;
    if (invoiceError)
        throw *invoiceError;
    co_return fakeBolt11Invoice(amountSat ? std::optional<std::uint64_t>(*amountSat * 1000) : std::nullopt);
}

QCoro::Task<QString> FakeLightningConnection::receiveBitcoinAddress() {
    co_return copyOf(depositAddress);
}

QCoro::Task<ParsedInput> FakeLightningConnection::parse(QString input) {
    const auto it = inputs.find(input);
    if (it == inputs.end())
        throw SdkError(SdkError::Kind::generic, QStringLiteral("Unrecognised input"));
    co_return copyOf(it->second);
}

QCoro::Task<PreparedSend> FakeLightningConnection::prepareSendPayment(PrepareSendRequest request) {
    lastPrepare = request;
    co_return copyOf(prepared);
}

QCoro::Task<Payment> FakeLightningConnection::sendPayment(PreparedSend,
                                                          std::optional<ConfirmationSpeed> speed) {
    ++sendCalls;
    lastSpeed = speed;
    if (sendError)
        throw *sendError;
    co_return copyOf(sentPayment);
}

QCoro::Task<PreparedLnurlPay> FakeLightningConnection::prepareLnurlPay(PrepareLnurlPayRequest request) {
    lastLnurlPrepare = request;
    co_return copyOf(preparedLnurl);
}

QCoro::Task<Payment> FakeLightningConnection::lnurlPay(PreparedLnurlPay) {
    ++lnurlPayCalls;
    co_return copyOf(sentPayment);
}

QCoro::Task<QList<Payment>> FakeLightningConnection::listPayments(ListPaymentsRequest request) {
    lastList = request;
    co_return copyOf(payments);
}

QCoro::Task<std::optional<QString>> FakeLightningConnection::getLightningAddress() {
    ++getAddressCalls;
    if (!addressAnswers.empty()) {
        auto answer = addressAnswers.front();
        addressAnswers.pop_front();
        co_return answer;
    }
    co_return copyOf(address);
}

QCoro::Task<QString> FakeLightningConnection::registerLightningAddress(QString username) {
    registeredNames << username;
    if (registerError)
        throw *registerError;
    address = username + QLatin1Char('@') + addressDomain;
    co_return copyOf(*address);
}

QCoro::Task<void> FakeLightningConnection::disconnect() {
    disconnected = true;
    co_return;
}

Subscription FakeLightningConnection::subscribeEvents(std::function<void(const Event&)> listener) {
    const int id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return Subscription([this, id] { m_listeners.erase(id); });
}

Config FakeLightningSdk::defaultConfig(lightning_sdk::Network network) const {
    Config config;
    config.network = network;
    return config;
}

QCoro::Task<std::shared_ptr<Connection>> FakeLightningSdk::connect(Config config, Seed seed,
                                                                   QString storageDir) {
    lastConfig = config;
    lastSeed = seed;
    lastStorageDir = storageDir;
    if (connectError)
        throw *connectError;
    co_return std::shared_ptr<Connection>(connection);
}

Subscription FakeLightningSdk::subscribeLogs(std::function<void(const LogEntry&)> onEntry,
                                             std::function<void(const QString&)> onError) {
    const int id = m_nextLog++;
    m_logs[id] = {std::move(onEntry), std::move(onError)};
    return Subscription([this, id] { m_logs.erase(id); });
}

void FakeLightningSdk::log(const LogEntry& entry) {
    for (const auto& [id, handlers] : m_logs)
        handlers.first(entry);
}

void FakeLightningSdk::logError(const QString& error) {
    for (const auto& [id, handlers] : m_logs)
        handlers.second(error);
}

} // namespace qv::test
