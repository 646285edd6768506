#include "ui/classic/corvane/dex_range_orders_page.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"
#include "corvane/dex_contract.h"
#include "corvane/dex_utilities.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Plain functions: literals and JSON objects built inside coroutines trip the compiler.
QString latin(const char* text) {
    return QString::fromLatin1(text);
}

[[noreturn]] void fail(const char* message) {
    throw CorvaneException(QString::fromUtf8(message));
}

QString kvnToken() {
    return CorvaneConfig::current().kvnToken;
}

QString wbnbContract() {
    return dexMarketContract(DexMarket::wbnb);
}

QList<RangeOrderPart> openParts(const RangeOrderBatch& batch) {
    QList<RangeOrderPart> out;
    for (const RangeOrderPart& part : batch.parts)
        if (!part.accepted && !part.closed)
            out.append(part);
    return out;
}

BigInt needOf(const QList<RangeOrderPart>& parts) {
    BigInt sum = 0;
    for (const RangeOrderPart& part : parts)
        sum += part.order.makerAmount;
    return sum;
}

std::optional<BigInt> minimumOf(const QJsonObject& ticker) {
    try {
        return dexAnswerInteger(ticker.value(QStringLiteral("minOrderQuote")));
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

QJsonArray listOf(const QJsonObject& book, const char* key) {
    return book.value(QLatin1String(key)).toArray();
}

// "30 gives 0.3, 100 gives 1.0".
QString feePercent(int fee) {
    QString text = QString::number(fee / 100) + u'.' + QString::number(fee % 100).rightJustified(2, u'0');
    while (text.endsWith(u'0') && !text.endsWith(QLatin1String(".0")))
        text.chop(1);
    return text;
}

QString expiryText(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           u'Z';
}

QString reviewBody(const DexOperationState& s, const RangeOrderBatch& batch) {
    QStringList lines;
    for (const RangeOrderPart& part : batch.parts)
        lines.append(units(part.order.makerAmount, 18, 18) + QStringLiteral(" KVN → ≥ ") +
                     units(part.order.minTakerAmount, 18, 18) + QStringLiteral(" WBNB"));
    const qint64 expiry = batch.parts.isEmpty() ? 0 : batch.parts.first().order.expiry;
    return lines.join(u'\n') + QStringLiteral("\n\n") +
           s.tr("Net minimums after KVN tax, pool and execution fees.",
                "Минимумы после налога KVN, комиссии пула и исполнения.") +
           u'\n' + s.tr("Execution fee", "Комиссия исполнения") + QStringLiteral(": ") + feePercent(batch.fee) +
           u'%' + u'\n' + s.tr("Expires", "Истекает") + QStringLiteral(": ") + expiryText(expiry) + u'\n' +
           s.tr("Each signed level becomes active separately. Partial fills are possible. KVN must remain in "
                "your wallet with allowance. Moving KVN does not cancel signatures.",
                "Каждый подписанный уровень активируется отдельно. Возможны частичные продажи. KVN и "
                "разрешение должны оставаться в кошельке. Перемещение KVN не отменяет подписи.");
}

// The remaining amount and the net price of a listed sell; "—" for the price of an order of no amount.
QString sellLine(const DexOperationState& s, const QJsonObject& entry) {
    QString remaining = QStringLiteral("—");
    QString price = QStringLiteral("—");
    try {
        const BigInt amount = dexAnswerInteger(entry.value(QStringLiteral("makerAmount")));
        const BigInt filled = dexAnswerInteger(entry.value(QStringLiteral("filledAmount")));
        remaining = units(amount - filled, 18, 8);
        const BigInt least = dexAnswerInteger(entry.value(QStringLiteral("minTakerAmount")));
        if (amount > 0)
            price = units(least * BigInt(1000000000000000000ULL) / amount, 18, 18);
    } catch (const std::exception&) {
        // Shown as unknown.
    }
    return remaining + QStringLiteral(" KVN ") + s.tr("remaining", "осталось") + u'\n' +
           s.tr("Net price ≥", "Чистая цена ≥") + u' ' + price + QStringLiteral(" WBNB/KVN");
}

RangeOrderBatch newBatch(const QString& maker, int fee, const QList<DexOrder>& orders) {
    RangeOrderBatch batch;
    batch.maker = maker;
    batch.fee = fee;
    for (const DexOrder& order : orders) {
        RangeOrderPart part;
        part.order = order;
        batch.parts.append(part);
    }
    return batch;
}

int levelsOf(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

DexRangeOrdersPage::DexRangeOrdersPage(std::shared_ptr<DexOperationState> state,
                                       DexRangeOrdersPageArguments arguments, QWidget* parent)
    : DexPageBase(std::move(state), QStringLiteral("Range sell · KVN / WBNB"), parent),
      m_arguments(std::move(arguments)) {
    setObjectName(QStringLiteral("dex_range_orders_page"));
    if (!m_arguments.clock)
        m_arguments.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    QPointer<DexRangeOrdersPage> self = this;
    this->state().load = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> loaded = self->load();
        co_await std::move(loaded);
    };
    start();
}

DexRangeOrdersPage::~DexRangeOrdersPage() {
    // The four fields' texts go with the page.
    m_total.clear();
    m_levels.clear();
    m_lower.clear();
    m_upper.clear();
}

QString DexRangeOrdersPage::batchKey() const {
    return state().storagePrefix() + QStringLiteral(".range.orders.v1");
}

DexClient DexRangeOrdersPage::dex() const {
    return DexClient::of(state().chain());
}

void DexRangeOrdersPage::setInputs(QString total, QString levels, QString lower, QString upper, int days) {
    m_total = std::move(total);
    m_levels = std::move(levels);
    m_lower = std::move(lower);
    m_upper = std::move(upper);
    m_days.set(days);
    showFields();
}

void DexRangeOrdersPage::showFields() {
    const auto show = [](QLineEdit* field, const QString& value) {
        if (field && field->text() != value)
            field->setText(value);
    };
    show(m_totalField, m_total);
    show(m_levelsField, m_levels);
    show(m_lowerField, m_lower);
    show(m_upperField, m_upper);
}

void DexRangeOrdersPage::batchChanged() {
    m_batchVersion.set(m_batchVersion.get() + 1);
}

QCoro::Task<void> DexRangeOrdersPage::saveBatch() {
    std::optional<QJsonObject> value;
    if (m_batch)
        value = m_batch->object();
    QCoro::Task<void> saved = sharedState()->save(batchKey(), value);
    co_await std::move(saved);
}

QCoro::Task<unsigned long long> DexRangeOrdersPage::minSalt(QString blockNumber) {
    std::shared_ptr<CorvaneClient> chain = sharedState()->chain();
    const QString maker = chain->session().maker();
    QCoro::Task<QVariant> read = chain->read(latin("minSalt"), {maker}, blockNumber, wbnbContract());
    const BigInt floor = integerOf(co_await std::move(read));
    co_return floor > BigInt(rangeMaxSalt) ? rangeMaxSalt + 1 : floor.convert_to<unsigned long long>();
}

QCoro::Task<void> DexRangeOrdersPage::load() {
    QPointer<DexRangeOrdersPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    m_available.set(false);
    QCoro::Task<std::optional<QJsonObject>> savedRead = held->saved(batchKey());
    const std::optional<QJsonObject> saved = co_await std::move(savedRead);
    if (!self)
        co_return;
    if (saved) {
        m_batch = RangeOrderBatch::load(*saved, held->chain()->session().maker());
        batchChanged();
    } else if (m_batch) {
        m_batch.reset();
        batchChanged();
    }
    QCoro::Task<void> reconciled = reconcile();
    co_await std::move(reconciled);
    if (!self)
        co_return;
    const DexRangeOrdersClient client = ranges();
    QCoro::Task<bool> enabledRead = client.enabled();
    const bool enabled = co_await std::move(enabledRead);
    const DexClient orders = dex();
    QCoro::Task<QJsonObject> tickerRead = orders.ticker(DexMarket::wbnb);
    co_await std::move(tickerRead);
    QCoro::Task<BigInt> balanceRead = orders.balance(kvnToken());
    const BigInt balance = co_await std::move(balanceRead);
    held->chain()->session().assertCurrent();
    if (!self || !held->shown())
        co_return;
    reactive::runInAction([&] {
        m_available.set(enabled);
        m_kvnBalance.set(balance);
    });
}

QCoro::Task<void> DexRangeOrdersPage::reconcile() {
    QPointer<DexRangeOrdersPage> self = this;
    const DexClient orders = dex();
    const QString maker = orders.session().maker().toLower();
    QCoro::Task<QJsonObject> bookRead = orders.orders(DexMarket::wbnb);
    const QJsonObject book = co_await std::move(bookRead);
    if (!self)
        co_return;
    QJsonArray all = listOf(book, "open");
    const QJsonArray open = all;
    for (const QJsonValue& entry : listOf(book, "history"))
        all.append(entry);
    for (const QJsonValue& entry : all)
        if (entry.toObject().value(QStringLiteral("maker")).toString().toLower() != maker)
            fail("Unexpected order owner.");
    if (m_batch) {
        QSet<QString> listed;
        for (const QJsonValue& entry : all)
            listed.insert(entry.toObject().value(QStringLiteral("orderHash")).toString().toLower());
        for (RangeOrderPart& part : m_batch->parts)
            if (part.signature && listed.contains(part.order.hash().toLower()))
                part.accepted = true;
        batchChanged();
        QCoro::Task<void> stored = saveBatch();
        co_await std::move(stored);
    }
    QJsonArray sells;
    for (const QJsonValue& entry : open)
        if (entry.toObject().value(QStringLiteral("isSell")) == QJsonValue(true))
            sells.append(entry);
    if (self)
        m_openSells.set(sells);
}

QCoro::Task<std::pair<int, BigInt>> DexRangeOrdersPage::market() {
    std::shared_ptr<DexOperationState> held = sharedState();
    CorvaneSession& session = held->chain()->session();
    session.assertCurrent();
    QCoro::Task<std::optional<QString>> pendingRead = session.pendingHash();
    if ((co_await std::move(pendingRead)).has_value())
        fail("Check the pending transaction first.");
    const DexRangeOrdersClient client = ranges();
    QCoro::Task<bool> enabledRead = client.enabled();
    if (!co_await std::move(enabledRead))
        fail("New Range sell orders are unavailable.");
    const DexClient orders = dex();
    QCoro::Task<int> verified = orders.verifyMarket(DexMarket::wbnb);
    const int fee = co_await std::move(verified);
    QCoro::Task<QJsonObject> tickerRead = orders.ticker(DexMarket::wbnb);
    const QJsonObject ticker = co_await std::move(tickerRead);
    const std::optional<BigInt> minimum = minimumOf(ticker);
    if (ticker.value(QStringLiteral("stale")) != QJsonValue(false) || !minimum || *minimum <= 0)
        fail("Fresh market data is unavailable. Refresh and retry.");
    co_return std::make_pair(fee, *minimum);
}

QCoro::Task<void> DexRangeOrdersPage::checkFunds(RangeOrderBatch batch) {
    std::shared_ptr<DexOperationState> held = sharedState();
    QCoro::Task<std::pair<int, BigInt>> marketRead = market();
    const std::pair<int, BigInt> current = co_await std::move(marketRead);
    if (current.first != batch.fee)
        fail("Execution fee changed. Cancel this unfinished range and review again.");
    QCoro::Task<ChainBlock> latest = held->chain()->block();
    const ChainBlock block = co_await std::move(latest);
    QCoro::Task<unsigned long long> floorRead = minSalt(block.number);
    const unsigned long long floor = co_await std::move(floorRead);
    const QList<RangeOrderPart> open = openParts(batch);
    for (const RangeOrderPart& part : open)
        if (part.order.expiry < block.timestamp + 300 || part.order.salt < floor ||
            part.order.minTakerAmount < current.second)
            fail("A saved order expired, was invalidated or falls below the market minimum. Cancel the "
                 "unfinished range.");
    if (open.isEmpty())
        co_return;
    const BigInt need = needOf(open);
    const DexClient orders = dex();
    QCoro::Task<BigInt> balanceRead = orders.balance(kvnToken());
    const BigInt balance = co_await std::move(balanceRead);
    QCoro::Task<BigInt> acrossRead = orders.committed(open.first().order, true);
    const BigInt across = co_await std::move(acrossRead);
    if (balance < need + across)
        fail("Insufficient uncommitted KVN. Cancel other orders or restore the balance.");
    const QString maker = held->chain()->session().maker();
    QCoro::Task<QVariant> allowanceRead =
        held->chain()->read(latin("allowance"), {maker, wbnbContract()}, latin("latest"), kvnToken());
    const BigInt allowance = integerOf(co_await std::move(allowanceRead));
    QCoro::Task<BigInt> committedRead = orders.committed(open.first().order);
    const BigInt committed = co_await std::move(committedRead);
    if (allowance < need + committed)
        fail("Allowance changed. Approve the remaining range before continuing.");
    held->chain()->session().assertCurrent();
}

QCoro::Task<bool> DexRangeOrdersPage::approve(RangeOrderBatch batch) {
    std::shared_ptr<DexOperationState> held = sharedState();
    const QList<RangeOrderPart> open = openParts(batch);
    if (open.isEmpty())
        co_return false;
    const BigInt need = needOf(open);
    const DexClient orders = dex();
    QCoro::Task<BigInt> balanceRead = orders.balance(kvnToken());
    const BigInt balance = co_await std::move(balanceRead);
    QCoro::Task<BigInt> acrossRead = orders.committed(open.first().order, true);
    const BigInt across = co_await std::move(acrossRead);
    if (balance < need + across)
        fail("Insufficient uncommitted KVN.");
    QCoro::Task<BigInt> committedRead = orders.committed(open.first().order);
    const BigInt committed = co_await std::move(committedRead);
    QCoro::Task<std::optional<CorvaneCall>> approval =
        dexApproval(held->chain(), kvnToken(), wbnbContract(), need + committed, latin("KVN"));
    const std::optional<CorvaneCall> call = co_await std::move(approval);
    if (!call)
        co_return false;
    QCoro::Task<void> sent = held->transaction(*call);
    co_await std::move(sent);
    co_return true;
}

QCoro::Task<void> DexRangeOrdersPage::create() {
    QPointer<DexRangeOrdersPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    if (m_batch)
        fail("Finish or cancel the saved range first.");
    if (!held->actions().canSign)
        fail("Range sell requires a software wallet.");
    QCoro::Task<std::pair<int, BigInt>> marketRead = market();
    const std::pair<int, BigInt> current = co_await std::move(marketRead);
    QCoro::Task<ChainBlock> latest = held->chain()->block();
    const ChainBlock block = co_await std::move(latest);
    QCoro::Task<unsigned long long> floorRead = minSalt(block.number);
    const unsigned long long floor = co_await std::move(floorRead);
    if (!self)
        co_return;
    const std::optional<unsigned long long> saved = dexSavedSalt(*m_arguments.preferences, held->storagePrefix());
    BigInt salt = std::max<qint64>(m_arguments.clock(), 0);
    salt = std::max(salt, saved ? BigInt(BigInt(*saved) + 1) : BigInt(1));
    salt = std::max(salt, BigInt(floor));
    if (salt > BigInt(rangeMaxSalt))
        fail("Order sequence is unavailable.");
    const BigInt total = parseAmount(m_total);
    const BigInt lower = parseAmount(m_lower);
    const BigInt upper = parseAmount(m_upper);
    const int levels = levelsOf(m_levels);
    const QString maker = held->chain()->session().maker();
    const QList<DexOrder> orders = buildRangeOrders(levels, block.timestamp + qint64(m_days.get()) * 86400, lower,
                                                    maker, current.second, block.timestamp, salt, total, upper);
    const RangeOrderBatch batch = newBatch(maker, current.first, orders);
    QCoro::Task<bool> approving = approve(batch);
    if (co_await std::move(approving))
        co_return;
    QCoro::Task<void> funds = checkFunds(batch);
    co_await std::move(funds);
    QCoro::Task<bool> asked =
        held->confirm(held->tr("Review Range sell", "Проверка Range sell"), reviewBody(*held, batch));
    if (!(co_await std::move(asked)) || !self || !held->shown())
        co_return;
    if (!held->actions().authorize)
        co_return;
    QCoro::Task<bool> authorised = held->actions().authorize();
    if (!(co_await std::move(authorised)) || !self || !held->shown())
        co_return;
    QCoro::Task<void> again = checkFunds(batch);
    co_await std::move(again);
    if (!self)
        co_return;
    dexSaveSalt(*m_arguments.preferences, held->storagePrefix(), batch.parts.last().order.salt);
    m_batch = batch;
    batchChanged();
    QCoro::Task<void> stored = saveBatch();
    co_await std::move(stored);
    QCoro::Task<void> delivered = deliver();
    co_await std::move(delivered);
}

QCoro::Task<void> DexRangeOrdersPage::deliver() {
    QPointer<DexRangeOrdersPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    if (!m_batch)
        co_return;
    RangeSubmitSteps steps;
    steps.check = [self, held]() -> QCoro::Task<void> {
        if (!self || !held->shown())
            fail("Reopen Range sell.");
        held->chain()->session().assertCurrent();
        co_return;
    };
    steps.known = [self](DexOrder order) -> QCoro::Task<bool> {
        if (!self)
            fail("Reopen Range sell.");
        QCoro::Task<void> reconciled = self->reconcile();
        co_await std::move(reconciled);
        if (!self || !self->m_batch)
            fail("Reopen Range sell.");
        const QString hash = order.hash();
        for (const RangeOrderPart& part : self->m_batch->parts)
            if (part.order.hash() == hash)
                co_return part.accepted;
        co_return false;
    };
    steps.postOrder = [self](DexOrder order, QString signature) -> QCoro::Task<void> {
        if (!self || !self->m_batch)
            fail("Reopen Range sell.");
        QCoro::Task<void> funds = self->checkFunds(*self->m_batch);
        co_await std::move(funds);
        if (!self)
            fail("Reopen Range sell.");
        const DexClient orders = self->dex();
        QCoro::Task<void> posted = orders.post(order, signature);
        co_await std::move(posted);
    };
    steps.store = [self]() -> QCoro::Task<void> {
        if (!self)
            fail("Reopen Range sell.");
        self->batchChanged();
        QCoro::Task<void> stored = self->saveBatch();
        co_await std::move(stored);
    };
    steps.signOrder = [self, held](DexOrder order) -> QCoro::Task<QString> {
        if (!self || !self->m_batch)
            fail("Reopen Range sell.");
        QCoro::Task<void> funds = self->checkFunds(*self->m_batch);
        co_await std::move(funds);
        if (!held->actions().sign)
            fail("Range sell requires a software wallet.");
        QCoro::Task<QString> signing = held->actions().sign(dexTyped(DexMarket::wbnb, latin("Order"), order.message()));
        const QString signature = co_await std::move(signing);
        co_return signature;
    };
    QCoro::Task<void> submitted = submitRangeOrders(*m_batch, std::move(steps));
    co_await std::move(submitted);
    if (!self || !m_batch)
        co_return;
    const bool finished = std::all_of(m_batch->parts.cbegin(), m_batch->parts.cend(),
                                      [](const RangeOrderPart& part) { return part.accepted || part.closed; });
    if (!finished)
        co_return;
    QCoro::Task<void> removed = held->save(batchKey(), std::nullopt);
    co_await std::move(removed);
    if (!self)
        co_return;
    m_batch.reset();
    batchChanged();
    m_status.set(held->tr("Range orders submitted. See open KVN/WBNB sell orders below.",
                          "Заявки отправлены. Открытые продажи KVN/WBNB показаны ниже."));
}

QCoro::Task<void> DexRangeOrdersPage::resume() {
    QPointer<DexRangeOrdersPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    if (!held->actions().canSign || !m_batch || m_batch->stopping)
        fail("Resume is unavailable. Cancel the remaining signed levels.");
    QCoro::Task<void> reconciled = reconcile();
    co_await std::move(reconciled);
    if (!self || !m_batch)
        co_return;
    QCoro::Task<bool> approving = approve(*m_batch);
    if (co_await std::move(approving))
        co_return;
    QCoro::Task<bool> asked = held->confirm(
        held->tr("Resume saved range", "Продолжить сохранённый Range"),
        held->tr("Retry the same orders and signatures. Already accepted levels remain active.",
                 "Повторно отправить те же заявки и подписи. Принятые уровни уже активны."));
    if (!(co_await std::move(asked)) || !self || !held->shown())
        co_return;
    if (!held->actions().authorize)
        co_return;
    QCoro::Task<bool> authorised = held->actions().authorize();
    if (!(co_await std::move(authorised)) || !self || !held->shown())
        co_return;
    QCoro::Task<void> delivered = deliver();
    co_await std::move(delivered);
}

QCoro::Task<void> DexRangeOrdersPage::stop() {
    QPointer<DexRangeOrdersPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    if (!m_batch)
        co_return;
    m_batch->stopping = true;
    batchChanged();
    QCoro::Task<void> stored = saveBatch();
    co_await std::move(stored);
    const DexRangeOrdersClient client = ranges();
    for (qsizetype i = 0; self && m_batch && i < m_batch->parts.size(); ++i) {
        if (m_batch->parts[i].closed)
            continue;
        if (m_batch->parts[i].signature) {
            const DexOrder order = m_batch->parts[i].order;
            QCoro::Task<bool> finishedRead = client.closed(order);
            const bool finished = co_await std::move(finishedRead);
            if (!self || !m_batch)
                co_return;
            if (!finished) {
                QCoro::Task<void> sent = held->transaction(client.cancel(order));
                co_await std::move(sent);
                QCoro::Task<bool> afterRead = client.closed(order);
                const bool after = co_await std::move(afterRead);
                if (after && self && m_batch) {
                    m_batch->parts[i].closed = true;
                    batchChanged();
                    QCoro::Task<void> saved = saveBatch();
                    co_await std::move(saved);
                }
                co_return;
            }
        }
        m_batch->parts[i].closed = true;
        batchChanged();
        QCoro::Task<void> saved = saveBatch();
        co_await std::move(saved);
    }
    if (!self || !m_batch)
        co_return;
    QCoro::Task<void> removed = held->save(batchKey(), std::nullopt);
    co_await std::move(removed);
    if (!self)
        co_return;
    m_batch.reset();
    batchChanged();
}

QCoro::Task<void> DexRangeOrdersPage::cancelRow(QJsonObject entry) {
    std::shared_ptr<DexOperationState> held = sharedState();
    const DexOrder order = rangeOrderFrom(entry, held->chain()->session().maker());
    if (order.hash().toLower() != entry.value(QStringLiteral("orderHash")).toString().toLower())
        fail("Order hash mismatch.");
    const DexRangeOrdersClient client = ranges();
    QCoro::Task<void> sent = held->transaction(client.cancel(order));
    co_await std::move(sent);
}

QCoro::Task<void> DexRangeOrdersPage::suggest() {
    QPointer<DexRangeOrdersPage> self = this;
    QCoro::Task<std::pair<int, BigInt>> marketRead = market();
    const std::pair<int, BigInt> current = co_await std::move(marketRead);
    const DexClient orders = dex();
    QCoro::Task<QJsonObject> tickerRead = orders.ticker(DexMarket::wbnb);
    const QJsonObject ticker = co_await std::move(tickerRead);
    const std::optional<QString> price = dexSuggestedPrice(ticker, 0);
    if (!price)
        fail("Fresh price unavailable.");
    const BigInt p = parseAmount(*price);
    const BigInt scale = BigInt(10000);
    const BigInt net = p * 9700 * 9975 * (10000 - current.first) / (scale * scale * scale);
    if (!self)
        co_return;
    m_lower = units(net * 110 / 100, 18, 18);
    m_upper = units(net * 130 / 100, 18, 18);
    showFields();
}

QCoro::Task<void> DexRangeOrdersPage::legacy() {
    if (!m_arguments.openLegacy)
        co_return;
    QCoro::Task<void> opened = m_arguments.openLegacy(this);
    co_await std::move(opened);
}

std::function<QCoro::Task<void>()>
DexRangeOrdersPage::step(std::function<QCoro::Task<void>(DexRangeOrdersPage&)> what) {
    QPointer<DexRangeOrdersPage> self = this;
    return [self, what]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        self->m_status.set(std::nullopt);
        QCoro::Task<void> ran = what(*self);
        co_await std::move(ran);
    };
}

void DexRangeOrdersPage::body(const CorvaneThemeData& theme, QVBoxLayout* column) {
    DexOperationState& s = state();
    QPointer<DexRangeOrdersPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    auto noPending = [held] { return !held->pending().get().has_value(); };

    // Sell across a price range.
    CorvanePanel* sell = panel(s.tr("Sell across a price range", "Продажа в диапазоне цен"), theme);
    QVBoxLayout* inside = sell->column();
    inside->addWidget(text(s.tr("Split KVN into limit sell orders. Tokens stay in your wallet until execution; "
                                "they do not enter Infinity Vault. Proceeds are WBNB. This is not liquidity "
                                "provision: no LP fees or automatic buying back.",
                                "Разделите KVN на лимитные заявки. До продажи токены остаются в кошельке и не "
                                "поступают в Infinity Vault. Вы получаете WBNB. Это не ликвидность: нет "
                                "LP-комиссий и автоматической обратной покупки."),
                           theme.bodyMedium));
    inside->addWidget(gap(8));
    inside->addWidget(text(s.tr("Moving tokens or removing allowance prevents execution but does not cancel "
                                "orders. Cancel them explicitly; otherwise they can fill if the balance and "
                                "allowance return.",
                                "Перевод токенов или отзыв разрешения мешает исполнению, но не отменяет заявки. "
                                "Отменяйте их явно: после восстановления баланса и разрешения продажа снова "
                                "возможна."),
                           theme.bodySmall));
    inside->addWidget(gap(12));
    QLabel* balance = text(QString(), theme.bodyMedium, balanceKey());
    inside->addWidget(balance);
    QLabel* unavailable = text(s.tr("New orders are currently unavailable. Refresh to retry.",
                                    "Новые заявки пока недоступны. Обновите данные."),
                               theme.bodySmall, unavailableKey());
    inside->addWidget(unavailable);
    if (!s.actions().canSign)
        inside->addWidget(text(s.tr("A software wallet is required to sign orders.",
                                    "Для подписи заявок нужен программный кошелёк."),
                               theme.bodySmall, softwareKey()));
    inside->addWidget(gap());
    const auto keep = [self](QString DexRangeOrdersPage::*member) {
        return [self, member](const QString& value) {
            if (self)
                (*self).*member = value;
        };
    };
    m_totalField = field(inside, totalKey(), s.tr("Total KVN", "Всего KVN"), theme, keep(&DexRangeOrdersPage::m_total));
    inside->addWidget(gap(12));
    m_levelsField = field(inside, levelsKey(), s.tr("Price levels · 2–20", "Уровни цены · 2–20"), theme,
                          keep(&DexRangeOrdersPage::m_levels));
    m_levelsField->setPlaceholderText(QStringLiteral("5"));
    inside->addWidget(gap(12));
    m_lowerField = field(inside, lowerKey(), s.tr("Lower NET WBNB per KVN", "Нижняя ЧИСТАЯ цена WBNB за KVN"),
                         theme, keep(&DexRangeOrdersPage::m_lower));
    inside->addWidget(gap(12));
    m_upperField = field(inside, upperKey(), s.tr("Upper NET WBNB per KVN", "Верхняя ЧИСТАЯ цена WBNB за KVN"),
                         theme, keep(&DexRangeOrdersPage::m_upper));
    showFields();
    inside->addWidget(gap(12));
    inside->addWidget(button(s.tr("Suggest +10% to +30%", "Предложить +10% – +30%"), suggestKey(),
                             step([](DexRangeOrdersPage& page) { return page.suggest(); }),
                             [self] { return self && self->m_available.get() && self->m_batchVersion.get() >= 0 &&
                                             !self->m_batch; }));
    inside->addWidget(gap(8));
    inside->addWidget(text(s.tr("Suggestions estimate tax and fees. Execution depends on available liquidity and "
                                "the keeper; it is not guaranteed.",
                                "Подсказки учитывают оценку налога и комиссий. Исполнение зависит от ликвидности "
                                "и исполнителя и не гарантируется."),
                           theme.bodySmall));
    inside->addWidget(gap(12));
    inside->addWidget(text(s.tr("Expiry", "Срок"), theme.bodySmall));
    inside->addWidget(gap(6));
    m_daysBox = new QComboBox;
    m_daysBox->setObjectName(daysKey());
    m_daysBox->setAccessibleName(s.tr("Expiry", "Срок"));
    m_daysBox->setMinimumHeight(40);
    for (int days : {1, 7, 30})
        m_daysBox->addItem(QString::number(days) + u' ' + s.tr("days", "дней"), days);
    QPointer<QComboBox> daysBox = m_daysBox;
    connect(m_daysBox, &QComboBox::activated, this, [self, daysBox](int index) {
        if (self && daysBox)
            self->m_days.set(daysBox->itemData(index).toInt());
    });
    inside->addWidget(m_daysBox);
    inside->addWidget(gap());
    inside->addWidget(button(s.tr("Review range", "Проверить диапазон"), reviewKey(),
                             step([](DexRangeOrdersPage& page) { return page.create(); }),
                             [self, held] {
                                 return self && self->m_available.get() && self->m_batchVersion.get() >= 0 &&
                                        !self->m_batch && !held->pending().get().has_value() &&
                                        held->actions().canSign;
                             },
                             true));
    CorvaneTextStyle statusStyle = theme.bodyMedium;
    statusStyle.color = theme.colors.accent();
    QLabel* statusLine = text(QString(), statusStyle, statusKey());
    QWidget* statusGap = gap(12);
    inside->addWidget(statusGap);
    inside->addWidget(statusLine);
    column->addWidget(sell);

    // Saved range, only while a batch exists.
    QWidget* savedGap = gap(24);
    column->addWidget(savedGap);
    CorvanePanel* saved = panel(s.tr("Saved range", "Сохранённый Range"), theme);
    saved->setObjectName(savedKey());
    QLabel* accepted = text(QString(), theme.bodyMedium, acceptedKey());
    saved->column()->addWidget(accepted);
    saved->column()->addWidget(gap(8));
    saved->column()->addWidget(text(s.tr("Accepted levels may already execute. Resume reuses the original "
                                         "signatures. Cancellation needs BNB for network gas, one signed level "
                                         "at a time.",
                                         "Принятые уровни уже могут исполняться. Продолжение использует прежние "
                                         "подписи. Отмена требует BNB для газа, по одному подписанному уровню."),
                                    theme.bodySmall));
    saved->column()->addWidget(gap());
    saved->column()->addWidget(button(s.tr("Resume saved range", "Продолжить сохранённый Range"), resumeKey(),
                                      step([](DexRangeOrdersPage& page) { return page.resume(); }),
                                      [self, noPending] {
                                          return self && self->m_batchVersion.get() >= 0 && self->m_batch &&
                                                 !self->m_batch->stopping && noPending() &&
                                                 self->m_available.get();
                                      },
                                      true));
    saved->column()->addWidget(gap(8));
    QPointer<QPushButton> stopButton =
        button(s.tr("Cancel saved range · next step", "Отменить Range · следующий шаг"), stopKey(),
               step([](DexRangeOrdersPage& page) { return page.stop(); }), noPending);
    saved->column()->addWidget(stopButton);
    column->addWidget(saved);

    // Open KVN/WBNB sells.
    column->addWidget(gap(24));
    CorvanePanel* sells = panel(s.tr("Open KVN/WBNB sells", "Открытые продажи KVN/WBNB"), theme);
    sells->column()->addWidget(text(s.tr("Includes Range and individual limit orders from all devices. Cancelled "
                                         "or filled orders may take a moment to disappear.",
                                         "Здесь Range и отдельные лимитные заявки со всех устройств. Отменённые "
                                         "или исполненные заявки исчезают после обновления сервера."),
                                    theme.bodySmall));
    sells->column()->addWidget(gap(12));
    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    sells->column()->addWidget(rows);
    column->addWidget(sells);

    column->addWidget(gap(24));
    column->addWidget(button(s.tr("Legacy Infinity LP · withdraw", "Старые Infinity LP · вывести"), legacyKey(),
                             step([](DexRangeOrdersPage& page) { return page.legacy(); })));

    bind([self, held, balance, unavailable, statusLine, statusGap, savedGap, saved, accepted] {
        if (!self)
            return;
        const std::optional<BigInt>& kvn = self->m_kvnBalance.get();
        balance->setText(held->tr("Wallet balance", "Баланс кошелька") + QStringLiteral(": ") +
                         (kvn ? units(*kvn, 18, 8) : QStringLiteral("—")) + QStringLiteral(" KVN"));
        unavailable->setVisible(!self->m_available.get());
        const std::optional<QString>& status = self->m_status.get();
        statusLine->setVisible(status.has_value());
        statusGap->setVisible(status.has_value());
        statusLine->setText(status.value_or(QString()));
        self->m_batchVersion.get();
        const bool hasBatch = self->m_batch.has_value();
        savedGap->setVisible(hasBatch);
        saved->setVisible(hasBatch);
        if (hasBatch) {
            const auto count = std::count_if(self->m_batch->parts.cbegin(), self->m_batch->parts.cend(),
                                             [](const RangeOrderPart& part) { return part.accepted; });
            accepted->setText(QString::number(count) + u'/' + QString::number(self->m_batch->parts.size()) + u' ' +
                              held->tr("levels accepted", "уровней принято"));
        }
    });
    bind([self, held, daysBox] {
        if (!self || !daysBox)
            return;
        self->m_batchVersion.get();
        const int index = daysBox->findData(self->m_days.get());
        if (index >= 0 && daysBox->currentIndex() != index)
            daysBox->setCurrentIndex(index);
        daysBox->setEnabled(!held->busy().get() && !held->loading().get() && !self->m_batch);
    });
    // The list's rows follow the backend's list; their buttons follow the page's state.
    auto rowButtons = std::make_shared<std::vector<QPointer<QPushButton>>>();
    const CorvaneThemeData rowTheme = theme;
    bind([self, held, rowColumn, rowButtons, rowTheme, stopButton] {
        if (!self)
            return;
        const QJsonArray list = self->m_openSells.get();
        reactive::untracked([&] {
            while (QLayoutItem* item = rowColumn->takeAt(0)) {
                // Out of the page at once, so the new rows alone carry the row keys.
                if (QWidget* widget = item->widget()) {
                    widget->hide();
                    widget->setParent(nullptr);
                    widget->deleteLater();
                }
                delete item;
            }
            rowButtons->clear();
            if (list.isEmpty()) {
                rowColumn->addWidget(self->text(held->tr("No open sell orders.", "Открытых продаж нет."),
                                                rowTheme.bodyMedium, emptyKey()));
                return;
            }
            for (int i = 0; i < list.size(); ++i) {
                const QJsonObject entry = list[i].toObject();
                if (i > 0)
                    rowColumn->addWidget(gap(12));
                rowColumn->addWidget(self->text(sellLine(*held, entry), rowTheme.bodyMedium, sellKey(i)));
                rowColumn->addWidget(gap(6));
                QPushButton* cancel = self->button(
                    held->tr("Cancel order on chain", "Отменить заявку в сети"), cancelKey(i),
                    self->step([entry](DexRangeOrdersPage& page) { return page.cancelRow(entry); }),
                    [held] { return !held->pending().get().has_value(); });
                cancel->setEnabled(held->idle() && !held->pending().get().has_value());
                rowColumn->addWidget(cancel);
                // Made after the buttons below the list: Tab still reaches the rows in their place.
                QWidget* before = rowButtons->empty() ? static_cast<QWidget*>(stopButton.data())
                                                      : static_cast<QWidget*>(rowButtons->back().data());
                if (before)
                    QWidget::setTabOrder(before, cancel);
                rowButtons->push_back(cancel);
            }
        });
    });
    bind([self, held, rowButtons] {
        if (!self)
            return;
        self->m_openSells.get();
        const bool usable = held->idle() && !held->pending().get().has_value();
        for (const QPointer<QPushButton>& cancel : *rowButtons)
            if (cancel)
                cancel->setEnabled(usable);
    });
}

} // namespace qv
