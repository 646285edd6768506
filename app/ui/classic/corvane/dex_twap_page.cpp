#include "ui/classic/corvane/dex_twap_page.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_utilities.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Texts made outside the coroutines (g++ 12 and QStringLiteral inside them do not mix).
QString L(const char* text) {
    return QString::fromUtf8(text);
}

[[noreturn]] void fail(const char* text) {
    throw CorvaneException(L(text));
}

const char* const kPlanKeys[] = {"maker", "isSell", "totalIn", "maxSlice", "minTotalOut",
                                 "start", "end",    "interval", "maxImpactBps", "nonce"};

// A saved plan back in its signed member order.
DexJson planJson(const QJsonObject& plan) {
    DexJson out = DexJson::object();
    for (const char* key : kPlanKeys) {
        const QJsonValue value = plan.value(QLatin1String(key));
        if (value.isBool())
            out[key] = value.toBool();
        else
            out[key] = value.toString().toStdString();
    }
    return out;
}

QJsonObject planObject(const DexJson& plan) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(plan.dump())).object();
}

QJsonObject planRecord(const QString& hash, const QString& market, const DexJson& plan, const QString& signature) {
    QJsonObject body;
    body.insert(QStringLiteral("market"), market);
    body.insert(QStringLiteral("plan"), planObject(plan));
    body.insert(QStringLiteral("signature"), signature);
    QJsonObject record;
    record.insert(QStringLiteral("hash"), hash);
    record.insert(QStringLiteral("body"), body);
    return record;
}

QJsonObject hashRecord(const QString& hash) {
    QJsonObject record;
    record.insert(QStringLiteral("hash"), hash);
    return record;
}

QJsonObject authorizationOf(const QString& maker, const BigInt& amount, qint64 deadline,
                            const std::optional<QString>& planHash) {
    QJsonObject authorization;
    authorization.insert(QStringLiteral("maker"), maker);
    authorization.insert(QStringLiteral("amount"), QString::fromStdString(amount.str()));
    authorization.insert(QStringLiteral("nonce"), dexNonce());
    authorization.insert(QStringLiteral("deadline"), deadline);
    if (planHash)
        authorization.insert(QStringLiteral("planHash"), *planHash);
    return authorization;
}

QJsonObject gasRecord(const QJsonObject& authorization, bool allocation) {
    QJsonObject record;
    record.insert(QStringLiteral("body"), authorization);
    record.insert(QStringLiteral("path"), allocation ? QStringLiteral("gas/allocate") : QStringLiteral("gas/refund"));
    return record;
}

QMap<QString, QString> budgetQuery(const QString& maker, const QString& hash) {
    QMap<QString, QString> query;
    query.insert(QStringLiteral("maker"), maker);
    query.insert(QStringLiteral("planHash"), hash);
    return query;
}

QJsonObject topupBody(const QString& maker, const QString& hash) {
    QJsonObject body;
    body.insert(QStringLiteral("maker"), maker);
    body.insert(QStringLiteral("txHash"), hash);
    return body;
}

BigInt wei(const QJsonValue& value) {
    return dexAnswerInteger(value);
}

QString bnb(const QJsonValue& value) {
    try {
        return units(wei(value), 18, 10);
    } catch (const std::exception&) {
        return QStringLiteral("—");
    }
}

// The fee in percent with at least one fraction digit: 30 → 0.3, 100 → 1.0.
QString feePercent(qint64 bps) {
    QString whole = QString::number(bps / 100) + u'.';
    QString fraction = QStringLiteral("%1").arg(bps % 100, 2, 10, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(u'0'))
        fraction.chop(1);
    return whole + fraction;
}

QString utcText(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           u'Z';
}

// The duration text in whole seconds: the hours times 3600, cut.
qint64 durationSeconds(const QString& hours) {
    const BigInt seconds = parseAmount(hours) * 3600 / BigInt("1000000000000000000");
    if (seconds < 120 || seconds > 2592000)
        fail("Choose a duration from 2 minutes to 720 hours.");
    return seconds.convert_to<qint64>();
}

QJsonObject recordBody(const QJsonObject& record) {
    return record.value(QStringLiteral("body")).toObject();
}

} // namespace

DexTwapPage::DexTwapPage(std::shared_ptr<DexOperationState> state, DexTwapPageArguments arguments, QWidget* parent)
    : DexPageBase(std::move(state),
                  QStringLiteral("TWAP · KVN / ") + dexMarketSymbol(arguments.client->market()), parent),
      m_client(std::move(arguments.client)), m_buy(arguments.buy), m_openWrap(std::move(arguments.openWrap)),
      m_unixNow(std::move(arguments.unixNow)) {
    setObjectName(QStringLiteral("dex_twap_page"));
    QPointer<DexTwapPage> self = this;
    this->state().load = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> loaded = self->load();
        co_await std::move(loaded);
    };
    start();
}

QString DexTwapPage::input() const {
    return sell() ? QStringLiteral("KVN") : dexMarketSymbol(m_client->market());
}

QString DexTwapPage::output() const {
    return sell() ? dexMarketSymbol(m_client->market()) : QStringLiteral("KVN");
}

QString DexTwapPage::orderKey() const {
    return state().storagePrefix() + QStringLiteral(".twap.") + dexMarketCode(m_client->market()) +
           QStringLiteral(".plan");
}

QString DexTwapPage::gasKey() const {
    return state().storagePrefix() + QStringLiteral(".twap.gas");
}

QString DexTwapPage::authKey() const {
    return state().storagePrefix() + QStringLiteral(".twap.gasAuthorization");
}

qint64 DexTwapPage::now() const {
    return m_unixNow ? m_unixNow() : QDateTime::currentSecsSinceEpoch();
}

bool DexTwapPage::shown() const {
    return state().shown();
}

void DexTwapPage::changed() {
    if (!shown())
        return;
    ++m_changes;
    reactive::runInAction([&] { m_version.set(m_changes); });
}

void DexTwapPage::edit() {
    if (!m_preview)
        return;
    m_preview.reset();
    changed();
}

QCoro::Task<void> DexTwapPage::load() {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    QCoro::Task<std::optional<QJsonObject>> planRead = held->saved(orderKey());
    const std::optional<QJsonObject> plan = co_await std::move(planRead);
    QCoro::Task<std::optional<QJsonObject>> gasRead = held->saved(gasKey());
    const std::optional<QJsonObject> payment = co_await std::move(gasRead);
    QCoro::Task<std::optional<QJsonObject>> authRead = held->saved(authKey());
    const std::optional<QJsonObject> request = co_await std::move(authRead);
    if (!self || !held->shown())
        co_return;
    m_savedPlan = plan;
    m_gasPaymentHash.reset();
    if (payment && payment->value(L("hash")).isString())
        m_gasPaymentHash = payment->value(L("hash")).toString();
    m_savedGasRequest = request;
    changed();

    QCoro::Task<QList<TwapRow>> rowsRead = client->rows();
    const QList<TwapRow> rows = co_await std::move(rowsRead);
    bool held_by_backend = false;
    if (plan) {
        const QString savedHash = plan->value(L("hash")).toString();
        for (const TwapRow& row : rows)
            held_by_backend = held_by_backend || row.hash() == savedHash;
        if (held_by_backend) {
            QCoro::Task<void> removed = held->save(orderKey(), std::nullopt);
            co_await std::move(removed);
        }
    }
    if (!self || !held->shown())
        co_return;
    m_schedules = rows;
    if (held_by_backend)
        m_savedPlan.reset();
    changed();

    QCoro::Task<QJsonObject> gasRead2 = client->gas();
    const QJsonObject account = co_await std::move(gasRead2);
    if (!self || !held->shown())
        co_return;
    m_gasAccount = account;
    changed();
}

QCoro::Task<void> DexTwapPage::review() {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    if (!held->actions().canSign)
        fail("TWAP signatures require a software wallet.");
    if (m_savedPlan)
        fail("Resolve the saved schedule first.");
    const qint64 duration = durationSeconds(m_hoursText);
    const BigInt amount = parseAmount(m_amountText);
    const int tolerance = dexPercent(m_toleranceText, 1, 2000);
    const bool isSell = sell();
    QCoro::Task<TwapPreview> quoting = client->preview(amount, isSell, duration, tolerance);
    const TwapPreview quote = co_await std::move(quoting);
    QCoro::Task<std::optional<CorvaneCall>> approving = client->approval(quote.number(L("totalIn")), isSell);
    const std::optional<CorvaneCall> approval = co_await std::move(approving);
    if (approval) {
        QCoro::Task<void> sent = held->transaction(*approval);
        co_await std::move(sent);
        co_return;
    }
    if (!self || !held->shown())
        co_return;
    m_preview = quote;
    held->setNotice(std::nullopt);
    changed();
}

QString DexTwapPage::signingBody(const TwapPreview& quote, const DexJson& plan) const {
    const auto amount = [&](const char* key) { return units(quote.number(QLatin1String(key)), 18, 18); };
    QStringList lines;
    lines << (m_buy ? QStringLiteral("Buy") : QStringLiteral("Sell")) + QStringLiteral(" KVN · ") +
                 dexMarketCode(m_client->market());
    lines << QStringLiteral("Pay: ") + amount("totalIn") + u' ' + input();
    lines << QStringLiteral("Minimum total if fully executed: ") + amount("minTotalOut") + u' ' + output();
    lines << QString::number(quote.integer(QStringLiteral("parts"))) + QStringLiteral(" parts; every ") +
                 QString::number(quote.integer(QStringLiteral("interval"))) + QStringLiteral(" seconds");
    lines << QStringLiteral("Maximum per part: ") + amount("maxSlice") + u' ' + input();
    lines << QStringLiteral("Until (UTC): ") +
                 utcText(QString::fromStdString(plan["end"].get<std::string>()).toLongLong());
    lines << QStringLiteral("Service fee: ") + feePercent(quote.integer(QStringLiteral("feeBps"))) +
                 QStringLiteral("%; 3% KVN tax and pool fees included. Gas is separate.");
    lines << QStringLiteral("The minimum applies proportionally to each fill. Price or gas changes may delay or "
                            "prevent completion. Keep enough tokens and allowance in this wallet. Cancel the "
                            "remainder on BSC at any time.");
    return lines.join(u'\n');
}

QCoro::Task<void> DexTwapPage::place() {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    if (!held->actions().canSign || m_savedPlan || !m_preview)
        fail("Review the schedule first.");
    const TwapPreview quote = *m_preview;
    const bool isSell = sell();
    const QString maker = client->dex().session().maker();
    QCoro::Task<ChainBlock> reading = held->chain()->block();
    const ChainBlock block = co_await std::move(reading);
    const DexJson plan = quote.plan(maker, isSell, block.timestamp);
    QCoro::Task<void> checked = client->validate(quote, plan);
    co_await std::move(checked);
    if (!self || !held->shown())
        co_return;
    QCoro::Task<bool> asking = held->confirm(held->tr("Sign TWAP schedule", "Подписать расписание TWAP"),
                                             signingBody(quote, plan));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !held->shown())
        co_return;
    QCoro::Task<bool> authorizing = held->actions().authorize();
    const bool authorized = co_await std::move(authorizing);
    if (!authorized || !self || !held->shown())
        co_return;
    QCoro::Task<void> again = client->validate(quote, plan);
    co_await std::move(again);
    const DexMarket market = client->market();
    QCoro::Task<QString> signing = held->actions().sign(twapTyped(market, plan));
    const QString signature = co_await std::move(signing);
    const QJsonObject record = planRecord(twapHash(market, plan), dexMarketCode(market), plan, signature);
    QCoro::Task<void> saving = held->save(orderKey(), record);
    co_await std::move(saving);
    if (!self || !held->shown())
        co_return;
    m_savedPlan = record;
    m_preview.reset();
    changed();
    QCoro::Task<void> submitting = retryPlan();
    co_await std::move(submitting);
}

QCoro::Task<void> DexTwapPage::retryPlan() {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    std::optional<QJsonObject> record = m_savedPlan;
    if (!record) {
        QCoro::Task<std::optional<QJsonObject>> reading = held->saved(orderKey());
        record = co_await std::move(reading);
    }
    if (!record)
        co_return;
    const QJsonObject body = recordBody(*record);
    QCoro::Task<void> submitting = client->submit(body.value(L("market")).toString(),
                                                  planJson(body.value(L("plan")).toObject()),
                                                  body.value(L("signature")).toString());
    co_await std::move(submitting);
    QCoro::Task<void> removed = held->save(orderKey(), std::nullopt);
    co_await std::move(removed);
    if (!self || !held->shown())
        co_return;
    m_savedPlan.reset();
    held->setNotice(held->tr("Schedule submitted.", "Расписание отправлено."));
    changed();
}

QCoro::Task<void> DexTwapPage::cancelSaved() {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    if (!m_savedPlan)
        co_return;
    const QJsonObject plan = recordBody(*m_savedPlan).value(L("plan")).toObject();
    QCoro::Task<void> sent = held->transaction(client->cancel(plan));
    co_await std::move(sent);
    QCoro::Task<QVariant> reading = client->contract().read(
        L("cancelledNonces"), {client->dex().session().maker(), plan.value(L("nonce")).toString()});
    const QVariant cancelled = co_await std::move(reading);
    if (!cancelled.toBool())
        co_return;
    QCoro::Task<void> removed = held->save(orderKey(), std::nullopt);
    co_await std::move(removed);
    if (!self || !held->shown())
        co_return;
    m_savedPlan.reset();
    changed();
}

QCoro::Task<void> DexTwapPage::cancelRow(TwapRow row) {
    std::shared_ptr<DexOperationState> held = sharedState();
    QCoro::Task<void> sent = held->transaction(m_client->cancel(row.plan()));
    co_await std::move(sent);
}

QCoro::Task<void> DexTwapPage::topupPlan(TwapRow row) {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    const QString hash = row.hash();
    QCoro::Task<QJsonObject> asking =
        client->api(L("gas/plan-budget"), budgetQuery(client->dex().session().maker(), hash));
    const QJsonObject budget = co_await std::move(asking);
    const BigInt required = wei(budget.value(L("requiredWei")));
    const BigInt additional = wei(budget.value(L("additionalWei")));
    if (required <= 0 || additional < 0 || additional > required)
        fail("Invalid gas budget.");
    if (additional == 0) {
        if (self && held->shown())
            held->setNotice(held->tr("Gas budget is sufficient.", "Бюджета газа достаточно."));
        co_return;
    }
    QCoro::Task<QJsonObject> reading = client->gas();
    const QJsonObject account = co_await std::move(reading);
    const BigInt free = wei(account.value(L("freeWei")));
    if (!self || !held->shown())
        co_return;
    if (additional > free) {
        QCoro::Task<void> funding = fund(additional - free);
        co_await std::move(funding);
        co_return;
    }
    QCoro::Task<void> allocating = gasAuthorization(required, hash);
    co_await std::move(allocating);
}

QCoro::Task<void> DexTwapPage::fundQuote() {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    if (!m_preview)
        co_return;
    const BigInt needed = m_preview->number(L("totalGasWei"));
    QCoro::Task<QJsonObject> reading = m_client->gas();
    const QJsonObject account = co_await std::move(reading);
    const BigInt free = wei(account.value(L("freeWei")));
    if (!self || !held->shown())
        co_return;
    if (free >= needed) {
        held->setNotice(held->tr("Gas balance is sufficient.", "Газа достаточно."));
        co_return;
    }
    QCoro::Task<void> funding = fund(needed - free);
    co_await std::move(funding);
}

QCoro::Task<void> DexTwapPage::fund(BigInt amount) {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    bool saved = m_gasPaymentHash.has_value();
    if (!saved) {
        QCoro::Task<std::optional<QJsonObject>> reading = held->saved(gasKey());
        saved = (co_await std::move(reading)).has_value();
    }
    if (!saved) {
        if (amount <= 0)
            fail("Enter a positive BNB amount.");
        QCoro::Task<QJsonObject> verifying = client->gas();
        const QJsonObject account = co_await std::move(verifying);
        CorvaneCall call;
        call.to = account.value(L("keeper")).toString().toLower();
        call.function = L("TWAP gas");
        call.data = twapDepositTag();
        call.value = amount;
        call.description = L("Top up TWAP execution gas: ") + units(amount, 18, 18) + L(" BNB\nKeeper: ") + call.to +
                           L("\nThis is a custodial execution-gas balance, separate from Limit orders and network "
                             "fees. Credit requires 20 confirmations. Unused, unreserved funds can be returned "
                             "minus the return transaction fee.");
        const QString key = gasKey();
        CorvaneBroadcastRecord record = [self, held, key](QString hash) -> QCoro::Task<void> {
            QCoro::Task<void> saving = held->save(key, hashRecord(hash));
            co_await std::move(saving);
            if (self && held->shown()) {
                self->m_gasPaymentHash = hash;
                self->changed();
            }
        };
        QCoro::Task<void> sent = held->transaction(call, record);
        co_await std::move(sent);
        if (!self || !held->shown() || !m_gasPaymentHash)
            co_return;
    }
    QCoro::Task<void> checking = checkGas();
    co_await std::move(checking);
}

QCoro::Task<void> DexTwapPage::checkGas() {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    std::optional<QString> hash = m_gasPaymentHash;
    if (!hash) {
        QCoro::Task<std::optional<QJsonObject>> reading = held->saved(gasKey());
        const std::optional<QJsonObject> record = co_await std::move(reading);
        if (record && record->value(L("hash")).isString())
            hash = record->value(L("hash")).toString();
    }
    if (!hash)
        co_return;
    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonObject> telling =
            client->api(L("gas/topup"), {}, topupBody(client->dex().session().maker(), *hash));
        co_await std::move(telling);
    } catch (...) {
        failure = std::current_exception();
    }
    bool forget = !failure;
    if (failure) {
        QCoro::Task<QJsonValue> reading =
            held->chain()->session().rpc(L("eth_getTransactionReceipt"), QJsonArray{*hash});
        const QJsonValue receipt = co_await std::move(reading);
        forget = receipt.isObject() && receipt.toObject().value(L("status")).toString() == L("0x0");
    }
    if (forget) {
        QCoro::Task<void> removed = held->save(gasKey(), std::nullopt);
        co_await std::move(removed);
        if (self && held->shown()) {
            m_gasPaymentHash.reset();
            changed();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> DexTwapPage::gasAuthorization(BigInt amount, std::optional<QString> planHash) {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    if (!held->actions().canSign)
        fail("Gas signatures require a software wallet.");
    if (m_savedGasRequest)
        fail("Resolve the saved gas request first.");
    QCoro::Task<QJsonObject> verifying = client->gas();
    const QJsonObject account = co_await std::move(verifying);
    const QString keeper = account.value(L("keeper")).toString();
    QJsonObject authorization =
        authorizationOf(client->dex().session().maker(), amount, now() + 600, planHash);
    const QString message = twapGasMessage(authorization, keeper);
    const bool allocation = planHash.has_value();
    const QString title = allocation ? held->tr("Allocate execution gas", "Выделить газ расписанию")
                                     : held->tr("Return unused gas", "Вернуть неиспользованный газ");
    const QString body =
        units(amount, 18, 18) + L(" BNB\n") +
        (allocation ? L("This is the total reserved budget for this plan; only the additional amount is taken "
                        "from free gas.")
                    : L("The network return fee is deducted from this amount. Only free gas can be returned.")) +
        L("\n\n") + message;
    if (!self || !held->shown())
        co_return;
    QCoro::Task<bool> asking = held->confirm(title, body);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !held->shown())
        co_return;
    QCoro::Task<bool> authorizing = held->actions().authorize();
    const bool authorized = co_await std::move(authorizing);
    if (!authorized || !self || !held->shown())
        co_return;
    QCoro::Task<QString> signing = held->actions().signGas(authorization, keeper);
    const QString signature = co_await std::move(signing);
    authorization.insert(L("signature"), signature);
    const QJsonObject record = gasRecord(authorization, allocation);
    QCoro::Task<void> saving = held->save(authKey(), record);
    co_await std::move(saving);
    if (!self || !held->shown())
        co_return;
    m_savedGasRequest = record;
    changed();
    QCoro::Task<void> delivering = retryGasAuth();
    co_await std::move(delivering);
}

QCoro::Task<void> DexTwapPage::retryGasAuth() {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    std::optional<QJsonObject> record = m_savedGasRequest;
    if (!record) {
        QCoro::Task<std::optional<QJsonObject>> reading = held->saved(authKey());
        record = co_await std::move(reading);
    }
    if (!record)
        co_return;
    const QJsonObject body = recordBody(*record);
    std::exception_ptr failure;
    bool forget = false;
    try {
        QCoro::Task<QJsonObject> delivering = client->api(record->value(L("path")).toString(), {}, body);
        co_await std::move(delivering);
        forget = true;
    } catch (const DexApiException& e) {
        failure = std::current_exception();
        forget = e.statusCode() == 400 && body.value(L("deadline")).toInteger() < now();
    } catch (...) {
        failure = std::current_exception();
    }
    if (forget) {
        QCoro::Task<void> removed = held->save(authKey(), std::nullopt);
        co_await std::move(removed);
        if (self && held->shown()) {
            m_savedGasRequest.reset();
            changed();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> DexTwapPage::returnUnused() {
    QCoro::Task<QJsonObject> reading = m_client->gas();
    const QJsonObject account = co_await std::move(reading);
    QCoro::Task<void> returning = gasAuthorization(wei(account.value(L("freeWei"))));
    co_await std::move(returning);
}

QCoro::Task<void> DexTwapPage::maxAmount() {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<DexTwapClient> client = m_client;
    const bool isSell = sell();
    const QString token = isSell ? CorvaneConfig::current().kvnToken : dexMarketQuoteToken(client->market());
    QCoro::Task<BigInt> reading = dexMaxBalance(*held->chain(), token);
    const BigInt balance = co_await std::move(reading);
    QCoro::Task<BigInt> promising = client->committed(isSell);
    const BigInt committed = co_await std::move(promising);
    client->dex().session().assertCurrent();
    if (!self || !held->shown())
        co_return;
    m_amountText = units(dexAvailable(balance, committed), 18, 18);
    if (m_amount)
        m_amount->setText(m_amountText);
    edit();
}

QCoro::Task<void> DexTwapPage::maxGas() {
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    QCoro::Task<BigInt> reading = dexMaxBalance(*held->chain());
    const BigInt most = co_await std::move(reading);
    if (!self || !held->shown())
        co_return;
    m_topUpText = units(most, 18, 18);
    if (m_topUp)
        m_topUp->setText(m_topUpText);
}

QString DexTwapPage::statusText(const QString& status) const {
    const DexOperationState& s = state();
    if (status == QLatin1String("Cancelled"))
        return s.tr("Cancelled", "Отменено");
    if (status == QLatin1String("Completed"))
        return s.tr("Completed", "Исполнено");
    if (status == QLatin1String("Expired"))
        return s.tr("Expired", "Истёк срок");
    return status;
}

QWidget* DexTwapPage::scheduleRow(const TwapRow& row, const CorvaneThemeData& theme) {
    DexOperationState& s = state();
    QPointer<DexTwapPage> self = this;
    const QJsonObject plan = row.plan();
    const bool isSell = plan.value(QStringLiteral("isSell")).toBool();
    auto* made = new QWidget;
    made->setObjectName(QStringLiteral("dex_twap_row_") + row.hash());
    auto* column = new QVBoxLayout(made);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(text((isSell ? s.tr("Sell", "Продажа") : s.tr("Buy", "Покупка")) + QStringLiteral(" KVN · ") +
                               statusText(row.status()),
                           theme.titleMedium));
    QString total = plan.value(QStringLiteral("totalIn")).toString();
    try {
        total = units(row.total(), 18, 10);
    } catch (const std::exception&) {
    }
    column->addWidget(text(s.tr("Spent", "Исполнено") + QStringLiteral(": ") + units(row.spent, 18, 10) +
                               QStringLiteral(" / ") + total + u' ' +
                               (isSell ? QStringLiteral("KVN") : dexMarketSymbol(m_client->market())),
                           theme.bodyMedium));
    column->addWidget(text(s.tr("Ends", "До") + QStringLiteral(": ") +
                               dexDate(s.russian() ? QStringLiteral("ru") : QStringLiteral("en"),
                                       plan.value(QStringLiteral("end")).toString().toLongLong()),
                           theme.bodyMedium));
    if (row.active()) {
        const QJsonValue details = row.item.value(QStringLiteral("execution"))[QStringLiteral("details")];
        if (details[QStringLiteral("canFinishBeforeDeadline")] == QJsonValue(false))
            column->addWidget(text(s.tr("May not finish before the deadline.", "Может не завершиться до срока."),
                                   theme.bodySmall));
        std::shared_ptr<DexOperationState> held = sharedState();
        auto noPending = [held] { return !held->pending().get().has_value(); };
        QPushButton* cancel = button(
            s.tr("Cancel remainder", "Отменить остаток"), rowCancelKey(row.hash()),
            [self, row]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                QCoro::Task<void> ran = self->cancelRow(row);
                co_await std::move(ran);
            },
            noPending);
        cancel->setEnabled(s.idle() && noPending());
        QPushButton* budget = button(s.tr("Check / top up gas budget", "Проверить / пополнить бюджет газа"),
                                     rowBudgetKey(row.hash()), [self, row]() -> QCoro::Task<void> {
                                         if (!self)
                                             co_return;
                                         QCoro::Task<void> ran = self->topupPlan(row);
                                         co_await std::move(ran);
                                     });
        budget->setEnabled(s.idle());
        column->addWidget(gap(4));
        column->addWidget(cancel);
        column->addWidget(budget);
    }
    return made;
}

void DexTwapPage::chainTabs(QWidget* list, QWidget* before, QWidget* after) {
    if (!list || !before)
        return;
    QWidget* previous = before;
    for (QWidget* w : list->findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    if (after && previous != before)
        QWidget::setTabOrder(previous, after);
}

void DexTwapPage::showSchedules(const CorvaneThemeData& theme) {
    if (!m_scheduleList)
        return;
    DexOperationState& s = state();
    QLayout* list = m_scheduleList->layout();
    while (QLayoutItem* item = list->takeAt(0)) {
        // A press of a row's button may be what rebuilt the list: the old rows go once it returns.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (m_schedules.isEmpty()) {
        QLabel* none = text(s.tr("No schedules in this market.", "Нет расписаний в этой паре."), theme.bodyMedium);
        list->addWidget(none);
        none->show();
    } else {
        struct Group {
            const char* name;
            const char* english;
            const char* russian;
        };
        const Group groups[] = {{"Active", "Active schedules", "Активные расписания"},
                                {"Cancelled", "Cancelled", "Отменённые"},
                                {"Completed", "Completed", "Исполненные"},
                                {"Expired", "Expired", "Истёкшие"}};
        QPointer<DexTwapPage> self = this;
        for (const Group& g : groups) {
            const QString name = QString::fromLatin1(g.name);
            QList<TwapRow> members;
            for (const TwapRow& row : m_schedules)
                if (name == QLatin1String("Active") ? row.active() : (!row.active() && row.status() == name))
                    members.push_back(row);
            if (members.isEmpty())
                continue;
            DexGroup<QWidget*> group(m_groups, orderKey() + u'.' + name, s.tr(g.english, g.russian),
                                     int(members.size()), name == QLatin1String("Active"),
                                     [self, members, theme] {
                                         std::vector<QWidget*> rows;
                                         if (self)
                                             for (const TwapRow& row : members)
                                                 rows.push_back(self->scheduleRow(row, theme));
                                         return rows;
                                     });
            auto* tile = new DexGroupTile(std::move(group), theme);
            list->addWidget(tile);
            // Shown now, not once the layout gets to it: the list is measured right after a rebuild.
            tile->show();
        }
    }
    chainTabs(m_scheduleList, m_beforeSchedules, m_afterSchedules);
    if (!m_refundList)
        return;
    QLayout* refunds = m_refundList->layout();
    while (QLayoutItem* item = refunds->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (!m_gasAccount)
        return;
    const QJsonArray entries = m_gasAccount->value(QStringLiteral("refunds")).toArray();
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    DexGroup<QWidget*> history(
        m_groups, gasKey() + QStringLiteral(".refunds"), s.tr("Refund history", "История возвратов"),
        int(entries.size()), false, [self, held, entries, theme] {
            std::vector<QWidget*> rows;
            if (!self)
                return rows;
            for (const QJsonValue& entry : entries) {
                auto* row = new QWidget;
                auto* line = new QVBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                line->addWidget(self->text(held->tr("Return", "Возврат") + QStringLiteral(": ") +
                                               bnb(entry[QStringLiteral("amount")]) + QStringLiteral(" BNB · ") +
                                               entry[QStringLiteral("status")].toString(),
                                           theme.bodyMedium));
                const QString hash = entry[QStringLiteral("tx_hash")].toString();
                if (!hash.isEmpty()) {
                    auto* view = new QPushButton(held->tr("View transaction", "Открыть транзакцию"));
                    view->setObjectName(QStringLiteral("dex_twap_refund_view_") + hash);
                    view->setProperty("corvaneKind", QStringLiteral("text"));
                    view->setCursor(Qt::PointingHandCursor);
                    QObject::connect(view, &QPushButton::clicked, view, [held, hash] {
                        if (held->actions().viewTransaction)
                            held->actions().viewTransaction(hash);
                    });
                    line->addWidget(view, 0, Qt::AlignLeft);
                }
                rows.push_back(row);
            }
            return rows;
        });
    auto* tile = new DexGroupTile(std::move(history), theme);
    refunds->addWidget(tile);
    tile->show();
    chainTabs(m_refundList, m_beforeRefunds, nullptr);
}

void DexTwapPage::body(const CorvaneThemeData& theme, QVBoxLayout* column) {
    DexOperationState& s = state();
    QPointer<DexTwapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    const auto step = [self](QCoro::Task<void> (DexTwapPage::*member)()) {
        return [self, member]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            QCoro::Task<void> ran = (self.data()->*member)();
            co_await std::move(ran);
        };
    };
    auto noPending = [held] { return !held->pending().get().has_value(); };
    auto free = [self, noPending] {
        return self && self->m_version.get() >= 0 && noPending() && !self->m_savedPlan;
    };

    // 1. The saved schedule.
    CorvanePanel* saved = panel(s.tr("Saved schedule", "Сохранённое расписание"), theme);
    saved->setObjectName(savedKey());
    saved->column()->addWidget(text(s.tr("Submission was not confirmed. Retry the same signed schedule or cancel it on BSC.",
                                         "Отправка не подтверждена. Повторите отправку той же подписи или отмените "
                                         "расписание в BSC."),
                                    theme.bodyMedium));
    saved->column()->addWidget(gap(12));
    saved->column()->addWidget(
        button(s.tr("Retry saved schedule", "Повторить отправку"), retryKey(), step(&DexTwapPage::retryPlan), {}, true));
    saved->column()->addWidget(gap(8));
    saved->column()->addWidget(button(s.tr("Cancel saved schedule", "Отменить расписание"), cancelSavedKey(),
                                      step(&DexTwapPage::cancelSaved)));
    QWidget* savedGap = gap();
    column->addWidget(saved);
    column->addWidget(savedGap);

    // 2. A new schedule.
    CorvanePanel* schedule = panel(m_buy ? s.tr("Buy KVN over time", "Покупать KVN по расписанию")
                                         : s.tr("Sell KVN over time", "Продавать KVN по расписанию"),
                                   theme);
    QVBoxLayout* inside = schedule->column();
    inside->addWidget(text(s.tr("One signature, smaller swaps over time. Tokens remain in your wallet until each fill.",
                                "Одна подпись, обмен частями по расписанию. До исполнения каждой части токены "
                                "остаются в кошельке."),
                           theme.bodyMedium));
    inside->addWidget(gap(12));
    m_amount = field(inside, amountKey(), s.tr("Amount to spend", "Сумма списания") + QStringLiteral(" · ") + input(),
                     theme,
                     [self](const QString& value) {
                         if (self) {
                             self->m_amountText = value;
                             self->edit();
                         }
                     },
                     step(&DexTwapPage::maxAmount));
    m_amount->setText(m_amountText);
    inside->addWidget(gap(12));
    QLineEdit* hours = field(inside, hoursKey(), s.tr("Duration · hours", "Длительность · часы"), theme,
                             [self](const QString& value) {
                                 if (self) {
                                     self->m_hoursText = value;
                                     self->edit();
                                 }
                             });
    hours->setText(m_hoursText);
    inside->addWidget(gap(12));
    QLineEdit* tolerance = field(inside, toleranceKey(), s.tr("Price tolerance · %", "Допуск цены · %"), theme,
                                 [self](const QString& value) {
                                     if (self) {
                                         self->m_toleranceText = value;
                                         self->edit();
                                     }
                                 });
    tolerance->setText(m_toleranceText);
    inside->addWidget(gap());
    const bool canSign = s.actions().canSign;
    inside->addWidget(button(s.tr("Review TWAP", "Рассчитать TWAP"), reviewKey(), step(&DexTwapPage::review),
                             [free, canSign] { return free() && canSign; }, true));
    inside->addWidget(gap(8));
    inside->addWidget(button(QStringLiteral("Wrap / Unwrap BNB"), wrapKey(),
                             [self]() -> QCoro::Task<void> {
                                 if (!self)
                                     co_return;
                                 self->edit();
                                 if (self->m_openWrap)
                                     self->m_openWrap();
                                 co_return;
                             },
                             free));
    if (!canSign) {
        inside->addWidget(gap(8));
        inside->addWidget(
            text(s.tr("TWAP requires a software wallet.", "TWAP доступен для программного кошелька."), theme.bodySmall,
                 noSignKey()));
    }
    auto* quote = new QWidget;
    quote->setObjectName(quoteKey());
    auto* quoteColumn = new QVBoxLayout(quote);
    quoteColumn->setContentsMargins(0, 16, 0, 0);
    quoteColumn->setSpacing(6);
    QLabel* parts = text(QString(), theme.bodyMedium, partsKey());
    QLabel* expected = text(QString(), theme.bodyMedium, expectedKey());
    QLabel* minimum = text(QString(), theme.bodyMedium, minimumKey());
    QLabel* fee = text(QString(), theme.bodyMedium, feeKey());
    QLabel* budget = text(QString(), theme.bodyMedium, gasBudgetKey());
    for (QLabel* label : {parts, expected, minimum, fee, budget})
        quoteColumn->addWidget(label);
    QPushButton* fundQuote = button(s.tr("Fund required gas", "Пополнить необходимый газ"), fundQuoteKey(),
                                    step(&DexTwapPage::fundQuote));
    quoteColumn->addWidget(fundQuote);
    quoteColumn->addWidget(gap(4));
    QPushButton* sign = button(s.tr("Sign schedule", "Подписать расписание"), signKey(), step(&DexTwapPage::place),
                               free, true);
    quoteColumn->addWidget(sign);
    m_beforeSchedules = sign;
    quoteColumn->addWidget(text(s.tr("Quote valid for 60 seconds. Refresh after approval or funding. Execution can "
                                     "pause if price, gas, balance or allowance changes.",
                                     "Котировка действует 60 секунд. Обновите её после разрешения или пополнения "
                                     "газа. Исполнение может приостановиться при изменении цены, газа, баланса или "
                                     "разрешения."),
                                theme.bodySmall));
    inside->addWidget(quote);
    column->addWidget(schedule);
    column->addWidget(gap());

    // 3. The wallet's schedules.
    CorvanePanel* yours = panel(s.tr("Your schedules", "Ваши расписания"), theme);
    auto* list = new QWidget;
    list->setObjectName(schedulesKey());
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    m_scheduleList = list;
    yours->column()->addWidget(list);
    column->addWidget(yours);
    column->addWidget(gap());

    // 4. The execution gas.
    CorvanePanel* gas = panel(s.tr("TWAP execution gas", "Газ исполнения TWAP"), theme);
    QVBoxLayout* gasColumn = gas->column();
    gasColumn->addWidget(text(s.tr("BNB held by the dedicated TWAP executor. Separate from Limit-order gas. Unused "
                                   "funds become available after a schedule closes.",
                                   "BNB на балансе исполнителя TWAP. Отдельно от газа лимитных заявок. "
                                   "Неиспользованные средства освобождаются после закрытия расписания."),
                              theme.bodyMedium));
    gasColumn->addWidget(gap(12));
    QLabel* freeLine = text(QString(), theme.bodyMedium, freeKey());
    QLabel* reservedLine = text(QString(), theme.bodyMedium, reservedKey());
    gasColumn->addWidget(freeLine);
    gasColumn->addWidget(reservedLine);
    QPushButton* checkGas = button(s.tr("Check gas payment", "Проверить пополнение газа"), checkGasKey(),
                                   step(&DexTwapPage::checkGas));
    auto* viewPayment = new QPushButton(s.tr("View payment", "Открыть перевод"));
    viewPayment->setObjectName(viewPaymentKey());
    viewPayment->setProperty("corvaneKind", QStringLiteral("text"));
    viewPayment->setCursor(Qt::PointingHandCursor);
    QObject::connect(viewPayment, &QPushButton::clicked, this, [self, held] {
        if (self && self->m_gasPaymentHash && held->actions().viewTransaction)
            held->actions().viewTransaction(*self->m_gasPaymentHash);
    });
    gasColumn->addWidget(gap(8));
    gasColumn->addWidget(checkGas);
    gasColumn->addWidget(viewPayment, 0, Qt::AlignLeft);
    gasColumn->addWidget(gap(8));
    m_topUp = field(gasColumn, topUpKey(), s.tr("Top up · BNB", "Пополнить · BNB"), theme,
                    [self](const QString& value) {
                        if (self)
                            self->m_topUpText = value;
                    },
                    step(&DexTwapPage::maxGas));
    m_topUp->setText(m_topUpText);
    gasColumn->addWidget(gap(6));
    gasColumn->addWidget(text(s.tr("MAX leaves 0.005 BNB for network fees.", "MAX оставляет 0.005 BNB на комиссии сети."),
                              theme.bodySmall));
    gasColumn->addWidget(gap(12));
    gasColumn->addWidget(button(
        s.tr("Top up TWAP gas", "Пополнить газ TWAP"), topUpGasKey(),
        [self]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            QCoro::Task<void> funding = self->fund(parseAmount(self->m_topUpText));
            co_await std::move(funding);
        },
        [self, noPending] { return self && self->m_version.get() >= 0 && noPending() && !self->m_gasPaymentHash; }));
    gasColumn->addWidget(gap(8));
    QPushButton* giveBack = button(
        s.tr("Return unused gas", "Вернуть неиспользованный газ"), returnKey(), step(&DexTwapPage::returnUnused),
        [self, canSign] {
            if (!self || self->m_version.get() < 0 || !canSign || !self->m_gasAccount)
                return false;
            try {
                return wei(self->m_gasAccount->value(QStringLiteral("freeWei"))) > 0;
            } catch (const std::exception&) {
                return false;
            }
        });
    QPushButton* checkRequest = button(s.tr("Check saved gas request", "Проверить запрос газа"), checkRequestKey(),
                                       step(&DexTwapPage::retryGasAuth));
    gasColumn->addWidget(giveBack);
    gasColumn->addWidget(checkRequest);
    m_afterSchedules = checkGas;
    m_beforeRefunds = checkRequest;
    auto* refundList = new QWidget;
    auto* refundColumn = new QVBoxLayout(refundList);
    refundColumn->setContentsMargins(0, 8, 0, 0);
    m_refundList = refundList;
    gasColumn->addWidget(refundList);
    column->addWidget(gas);

    bind([self, saved, savedGap, quote, parts, expected, minimum, fee, budget, fundQuote, freeLine, reservedLine,
          checkGas, viewPayment, giveBack, checkRequest, theme] {
        if (!self)
            return;
        self->m_version.get();
        const DexOperationState& st = self->state();
        // The rows' buttons follow the page's idle state and the pending transaction too.
        st.idle();
        st.pending().get();
        saved->setVisible(self->m_savedPlan.has_value());
        savedGap->setVisible(self->m_savedPlan.has_value());
        const std::optional<TwapPreview>& q = self->m_preview;
        quote->setVisible(q.has_value());
        if (q) {
            const auto amount = [&](const char* key) {
                return units(q->number(QLatin1String(key)), 18, 10);
            };
            parts->setText(QString::number(q->integer(QStringLiteral("parts"))) + u' ' + st.tr("parts", "частей") +
                           QStringLiteral(" · ") + QString::number(q->integer(QStringLiteral("interval"))) + u' ' +
                           st.tr("seconds apart", "сек. между частями"));
            expected->setText(st.tr("Expected output", "Ожидается") + QStringLiteral(": ") + amount("expectedOut") +
                              u' ' + self->output());
            minimum->setText(st.tr("Minimum if fully filled", "Минимум при полном исполнении") +
                             QStringLiteral(": ") + amount("minTotalOut") + u' ' + self->output());
            fee->setText(st.tr("Execution fee", "Комиссия исполнения") + QStringLiteral(": ") +
                         feePercent(q->integer(QStringLiteral("feeBps"))) + u'%');
            const bool prepay = q->response().value(QStringLiteral("gasPrepay")).toBool();
            budget->setVisible(prepay);
            fundQuote->setVisible(prepay);
            budget->setText(st.tr("Gas budget", "Бюджет газа") + QStringLiteral(": ") + amount("totalGasWei") +
                            QStringLiteral(" BNB"));
        }
        const std::optional<QJsonObject>& account = self->m_gasAccount;
        freeLine->setVisible(account.has_value());
        reservedLine->setVisible(account.has_value());
        if (account) {
            freeLine->setText(st.tr("Free", "Свободно") + QStringLiteral(": ") +
                              bnb(account->value(QStringLiteral("freeWei"))) + QStringLiteral(" BNB"));
            reservedLine->setText(st.tr("Reserved", "Зарезервировано") + QStringLiteral(": ") +
                                  bnb(account->value(QStringLiteral("reservedWei"))) + QStringLiteral(" BNB"));
        }
        checkGas->setVisible(self->m_gasPaymentHash.has_value());
        viewPayment->setVisible(self->m_gasPaymentHash.has_value());
        giveBack->setVisible(!self->m_savedGasRequest.has_value());
        checkRequest->setVisible(self->m_savedGasRequest.has_value());
        self->showSchedules(theme);
    });
}

} // namespace qv
