#include "ui/classic/corvane/dex_limit_page.h"
#include "ui/classic/corvane/dex_page_base.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"
#include "corvane/dex_utilities.h"
#include "corvane/dex_wrap.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"

#include <prefs/preferences.h>

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimeZone>
#include <QTimer>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Plain functions: literals and JSON objects built inside coroutines trip the compiler.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

[[noreturn]] void fail(const char* message) {
    throw CorvaneException(QString::fromUtf8(message));
}

template <class T, class V> void assign(reactive::Observable<T>& field, V value) {
    reactive::runInAction([&] { field.set(T(std::move(value))); });
}

std::optional<QJsonObject> decodeObject(const std::optional<QString>& stored) {
    if (!stored)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> savedHash(const std::optional<QJsonObject>& saved) {
    if (!saved || !saved->value(QStringLiteral("hash")).isString())
        return std::nullopt;
    return saved->value(QStringLiteral("hash")).toString();
}

QJsonObject hashRecord(const QString& hash) {
    QJsonObject record;
    record.insert(QStringLiteral("hash"), hash);
    return record;
}

// The saved order: its hash and the message's members followed by the signature.
QJsonObject savedRecord(const DexOrder& order, const QString& signature) {
    QJsonObject payload;
    const DexJson message = order.message();
    for (auto it = message.begin(); it != message.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (it->is_string())
            payload.insert(key, QString::fromStdString(it->get<std::string>()));
        else if (it->is_boolean())
            payload.insert(key, it->get<bool>());
        else if (it->is_number_integer())
            payload.insert(key, double(it->get<qint64>()));
        else
            payload.insert(key, QJsonDocument::fromJson(QByteArray::fromStdString(it->dump())).object());
    }
    payload.insert(QStringLiteral("signature"), signature);
    QJsonObject saved;
    saved.insert(QStringLiteral("hash"), order.hash());
    saved.insert(QStringLiteral("payload"), payload);
    return saved;
}

QMap<QString, QString> marketQuery(DexMarket market) {
    QMap<QString, QString> query;
    query.insert(QStringLiteral("market"), dexMarketCode(market));
    return query;
}

DexJson cancelMessage(const QString& hash) {
    DexJson message = DexJson::object();
    message["orderHash"] = hash.toStdString();
    return message;
}

QString answerText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return {};
}

// 30 gives 0.3, 100 gives 1.0, 5 gives 0.05.
QString feePercent(int fee) {
    QString fraction = QStringLiteral("%1").arg(fee % 100, 2, 10, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(u'0'))
        fraction.chop(1);
    return QString::number(fee / 100) + u'.' + fraction;
}

QString expiryText(qint64 seconds) {
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, QTimeZone::utc())
               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           u'Z';
}

QString reviewText(const DexOrder& order, DexMarket market, bool buy, const QString& price, int fee,
                   const QJsonObject& gasInfo) {
    const QString symbol = dexMarketSymbol(market);
    return (buy ? QStringLiteral("Buy") : QStringLiteral("Sell")) + QStringLiteral(" KVN · KVN/") + symbol +
           QStringLiteral("\nPay: ") + units(order.makerAmount, 18, 18) + u' ' +
           (buy ? symbol : QStringLiteral("KVN")) + QStringLiteral("\nReceive at least: ") +
           units(order.minTakerAmount, 18, 18) + u' ' + (buy ? QStringLiteral("KVN") : symbol) +
           QStringLiteral("\nLimit price: ") + price + u' ' + symbol +
           QStringLiteral("/KVN\nKVN tax: 3%; pool fee: 0.25% per hop; execution fee: ") + feePercent(fee) +
           QStringLiteral("%. Included in the minimum.\nPartial fills are possible. ") +
           (gasInfo.value(QStringLiteral("prepayActive")) == QJsonValue(false)
                ? QStringLiteral("No execution gas prepayment is currently required.")
                : QStringLiteral("Keeper gas is charged separately.")) +
           QStringLiteral("\nExpires (UTC): ") + expiryText(order.expiry) + QStringLiteral("\nContract: ") +
           dexMarketContract(market);
}

CorvaneCall topupCall(const QString& keeper, const BigInt& amount) {
    CorvaneCall call;
    call.to = keeper;
    call.function = QStringLiteral("gasTopup");
    call.data = QStringLiteral("0x");
    call.value = amount;
    call.description = QStringLiteral("Transfer ") + units(amount, 18, 18) +
                       QStringLiteral(" BNB to the DEX keeper gas account.\nKeeper: ") + keeper +
                       QStringLiteral("\nThis is a custodial gas prepayment, not a swap. Unused funds are "
                                      "returned through DEX support.");
    return call;
}

bool usableKeeper(const QJsonObject& gasInfo) {
    const QJsonValue keeper = gasInfo.value(QStringLiteral("keeper"));
    if (gasInfo.value(QStringLiteral("prepayActive")) != QJsonValue(true) || !keeper.isString())
        return false;
    const QString address = keeper.toString();
    return validAddress(address) && address.mid(2).count(u'0') != 40;
}

std::optional<BigInt> answerInteger(const QJsonValue& value) {
    try {
        return dexAnswerInteger(value);
    } catch (...) {
        return std::nullopt;
    }
}

QString amountOf(const QJsonObject& object, const char* member, int places) {
    const std::optional<BigInt> value = answerInteger(object.value(QString::fromLatin1(member)));
    return value ? units(*value, 18, places) : QStringLiteral("—");
}

QString statusTitle(const QString& status, const std::function<QString(const char*, const char*)>& say) {
    if (status == QLatin1String("filled"))
        return say("Filled", "Исполненные");
    if (status == QLatin1String("cancelled"))
        return say("Cancelled", "Отменённые");
    if (status == QLatin1String("expired"))
        return say("Expired", "Истёкшие");
    return status;
}

QPlainTextEdit* hashBox(const QString& key) {
    // A hash has no spaces to wrap at: a read-only box that breaks it anywhere keeps it whole.
    auto* box = new QPlainTextEdit;
    box->setObjectName(key);
    box->setReadOnly(true);
    box->setWordWrapMode(QTextOption::WrapAnywhere);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFixedHeight(56);
    box->setTabChangesFocus(true);
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { padding: 4px; font-size: 11px; }"));
    return box;
}

QWidget* gap(int height = 16) {
    auto* made = new QWidget;
    made->setFixedHeight(height);
    made->setFocusPolicy(Qt::NoFocus);
    return made;
}

QLabel* label(const QString& value, const CorvaneTextStyle& style, const QString& key = QString()) {
    QLabel* made = corvaneLabel(value, style, Qt::AlignLeft | Qt::AlignVCenter);
    made->setWordWrap(true);
    if (!key.isEmpty())
        made->setObjectName(key);
    return made;
}

CorvanePanel* panel(const QString& title, const CorvaneThemeData& theme) {
    auto* made = new CorvanePanel;
    made->column()->addWidget(label(title, theme.titleLarge));
    made->column()->addWidget(gap());
    return made;
}

bool storeSalt(qvprefs::Preferences& preferences, const QString& key, unsigned long long salt) {
    if (salt > 0x7fffffffffffffffULL)
        return false;
    try {
        preferences.setInt(key, qint64(salt));
    } catch (const qvprefs::StorageError&) {
        return false;
    }
    return true;
}

// A circular arrow in the colour, for the app bar's refresh button.
QIcon refreshArrow(const QColor& color) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(10, 10, 28, 28), 60 * 16, 300 * 16);
    QPainterPath head;
    head.moveTo(31, 4);
    head.lineTo(40, 14);
    head.lineTo(27, 17);
    head.closeSubpath();
    painter.fillPath(head, color);
    return QIcon(pixmap);
}

} // namespace

DexLimitPage::DexLimitPage(DexLimitPageArguments arguments, QWidget* parent)
    : QWidget(parent), m_args(std::move(arguments)) {
    if (!m_args.client || !m_args.client->client || !m_args.preferences)
        throw std::invalid_argument("the limit page needs its DEX client and the preferences");
    if (!m_args.clock)
        m_args.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    setObjectName(QStringLiteral("dex_limit_page"));
    m_store = std::make_shared<DexOperationState>(m_args.client->client, m_args.actions, m_args.preferences,
                                                  m_args.russian);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<DexLimitPage> self = this;
    outer->addWidget(new CorvaneTheme([self](const CorvaneThemeData& theme) -> QWidget* {
        return self ? self->screen(theme) : new QWidget;
    }));
    // The chips turn off once the ticker is older than a minute.
    auto* ticker = new QTimer(this);
    ticker->setInterval(1000);
    connect(ticker, &QTimer::timeout, this, [self] {
        if (self)
            assign(self->m_tick, self->m_tick.get() + 1);
    });
    ticker->start();
    ExceptionHandler::runGuarded(refresh());
}

DexLimitPage::~DexLimitPage() {
    m_autoruns.clear();
    m_shown = false;
    m_store->detach();
}

QString DexLimitPage::say(const char* english, const char* russian) const {
    return QString::fromUtf8(m_args.russian ? russian : english);
}

QString DexLimitPage::title() const {
    return QStringLiteral("Limit · KVN/") + symbol();
}

QString DexLimitPage::symbol() const {
    return dexMarketSymbol(m_args.market);
}

QString DexLimitPage::payToken() const {
    return m_args.buy ? dexMarketQuoteToken(m_args.market) : CorvaneConfig::current().kvnToken;
}

QString DexLimitPage::baseKey() const {
    return m_store->storagePrefix();
}

QString DexLimitPage::orderKey() const {
    return baseKey() + u'.' + dexMarketCode(m_args.market) + QStringLiteral(".order");
}

QString DexLimitPage::gasKey() const {
    return baseKey() + QStringLiteral(".gas");
}

QCoro::Task<void> DexLimitPage::save(QString key, std::optional<QJsonObject> value) {
    std::shared_ptr<DexOperationState> store = m_store;
    QCoro::Task<void> saved = store->save(std::move(key), std::move(value));
    co_await std::move(saved);
}

QString DexLimitPage::describe(std::exception_ptr failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const DexApiException& e) {
        struct Reason {
            const char* reason;
            const char* english;
            const char* russian;
        };
        static const Reason reasons[] = {
            {"gas_prepay_required", "Top up execution gas below, then review the order again.",
             "Пополните газ исполнения ниже и проверьте заявку заново."},
            {"balance_reserved", "Open orders already commit this balance. Reduce the amount or cancel an order.",
             "Баланс уже занят открытыми заявками. Уменьшите сумму или отмените заявку."},
            {"allowance_reserved",
             "Open orders already use this allowance. Refresh and review approval again.",
             "Разрешение уже используется открытыми заявками. Обновите данные и проверьте разрешение."},
            {"market_closed",
             "This market is not accepting new orders. Existing orders can still be cancelled.",
             "Приём новых заявок приостановлен. Существующие заявки можно отменить."},
            {"duplicate", "This order was already submitted. Refresh to check its status.",
             "Эта заявка уже отправлена. Обновите её статус."},
            {"below_minimum", "The amount is below the current market minimum. Refresh and increase it.",
             "Сумма ниже текущего минимума рынка. Обновите данные и увеличьте сумму."},
        };
        for (const Reason& r : reasons)
            if (e.message() == QLatin1String(r.reason))
                return say(r.english, r.russian);
        const int status = e.statusCode();
        if (status == 425 || status == 429 || status >= 500)
            return say("DEX is temporarily unavailable or awaiting confirmation. Refresh to check the status.",
                      "DEX временно недоступен или ожидает подтверждения. Обновите статус.");
        return e.message();
    } catch (const CorvaneException& e) {
        return e.message();
    } catch (...) {
    }
    return say("Request not completed. Refresh to check its status before retrying.",
              "Запрос не завершён. Обновите статус перед повторной попыткой.");
}

QCoro::Task<void> DexLimitPage::refresh() {
    QPointer<DexLimitPage> self = this;
    std::shared_ptr<DexClient> dex = m_args.client;
    std::optional<QString> failure;
    try {
        const std::optional<QString> orderText = m_args.preferences->getString(orderKey());
        const std::optional<QString> gasText = m_args.preferences->getString(gasKey());
        QCoro::Task<std::optional<QString>> pendingRead = dex->session().pendingHash();
        const std::optional<QString> pendingHash = co_await std::move(pendingRead);
        if (!self || !self->m_shown)
            co_return;
        const std::optional<QJsonObject> gasRecord = decodeObject(gasText);
        reactive::runInAction([&] {
            m_marketTicker.set(std::nullopt);
            m_savedOrder.set(decodeObject(orderText));
            m_gasTransfer.set(gasRecord ? savedHash(gasRecord) : std::nullopt);
            m_pending.set(pendingHash);
        });
        // The four backend reads at once; each is awaited so that none is left running on a failure.
        QCoro::Task<QJsonObject> bookRead = dex->orders(m_args.market);
        QCoro::Task<QJsonObject> gasRead = dex->gas();
        QCoro::Task<QJsonObject> tickerRead = dex->ticker(m_args.market);
        QCoro::Task<QJsonObject> ledgerRead = dex->ledger();
        std::exception_ptr first;
        QJsonObject book, gas, ticker, ledger;
        try {
            book = co_await std::move(bookRead);
        } catch (...) {
            first = std::current_exception();
        }
        try {
            gas = co_await std::move(gasRead);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        try {
            ticker = co_await std::move(tickerRead);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        try {
            ledger = co_await std::move(ledgerRead);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        if (first)
            std::rethrow_exception(first);
        const QString token = payToken();
        QCoro::Task<BigInt> balanceRead = dex->balance(token);
        const BigInt balance = co_await std::move(balanceRead);
        dex->session().assertCurrent();
        if (!self || !self->m_shown)
            co_return;
        const qint64 now = m_args.clock();
        reactive::runInAction([&] {
            m_openOrders.set(book.value(QStringLiteral("open")).toArray());
            m_orderHistory.set(book.value(QStringLiteral("history")).toArray());
            m_gasBalance.set(gas);
            m_marketTicker.set(ticker);
            m_tickerTime.set(now);
            m_walletBalance.set(balance);
            m_gasEntries.set(ledger.value(QStringLiteral("entries")).toArray());
        });
        if (!m_priceSet && m_priceText.isEmpty())
            if (const std::optional<QString> suggestion = dexSuggestedPrice(ticker)) {
                m_priceSet = true;
                setField(m_price, &m_priceText, *suggestion);
            }
        // A saved order the backend already lists has been placed.
        if (const std::optional<QString> hash = savedHash(m_savedOrder.get())) {
            bool listed = false;
            for (const QJsonArray& list : {m_openOrders.get(), m_orderHistory.get()})
                for (const QJsonValue& entry : list)
                    listed = listed || entry.toObject().value(QStringLiteral("orderHash")).toString() == *hash;
            if (listed) {
                QCoro::Task<void> removed = save(orderKey(), std::nullopt);
                co_await std::move(removed);
                if (self && self->m_shown)
                    assign(m_savedOrder, std::optional<QJsonObject>());
            }
        }
    } catch (...) {
        if (self)
            failure = self->describe(std::current_exception());
    }
    if (!self || !self->m_shown)
        co_return;
    reactive::runInAction([&] {
        if (failure)
            m_error.set(failure);
        m_loading.set(false);
    });
}

QCoro::Task<void> DexLimitPage::work(std::function<QCoro::Task<void>()> action) {
    if (m_busy.get() || m_loading.get())
        co_return;
    QPointer<DexLimitPage> self = this;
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
        if (self)
            failure = self->describe(std::current_exception());
    }
    if (!self || !self->m_shown)
        co_return;
    if (failure)
        assign(m_error, failure);
    QCoro::Task<void> reloaded = refresh();
    co_await std::move(reloaded);
    if (self && self->m_shown)
        assign(m_busy, false);
}

QCoro::Task<bool> DexLimitPage::confirm(QString title, QString body) {
    if (!m_shown)
        co_return false;
    QPointer<DexLimitPage> self = this;
    DexPageBase::ReviewDialog shown;
    shown.title = title;
    shown.body = body;
    shown.cancel = say("Cancel", "Отмена");
    shown.accept = say("Confirm", "Подтвердить");
    shown.cancelKey = dialogCancelKey();
    shown.acceptKey = dialogConfirmKey();
    shown.bodyKey = QStringLiteral("limit_dialog_body");
    shown.maxHeight = 300;
    shown.asTyped = true;
    QDialog* dialog = DexPageBase::showReviewDialog(this, shown);
    QCoro::Task<bool> closed = kit::dialogAccepted(dialog);
    const bool yes = co_await std::move(closed);
    co_return yes && self && self->m_shown;
}

QCoro::Task<void> DexLimitPage::transaction(CorvaneCall call, bool topup) {
    QPointer<DexLimitPage> self = this;
    std::shared_ptr<DexClient> dex = m_args.client;
    std::shared_ptr<CorvaneClient> chain = dex->client;
    const DexActions actions = m_args.actions;
    QCoro::Task<CorvanePreview> simulated = chain->simulate(call);
    const CorvanePreview preview = co_await std::move(simulated);
    if (!self || !self->m_shown)
        co_return;
    const QString body = call.description + QStringLiteral("\n\n") +
                         say("Estimated network fee", "Оценка комиссии сети") + QStringLiteral(": ") +
                         units(preview.fee, 18, 10) + QStringLiteral(" BNB");
    QCoro::Task<bool> asked = confirm(say("Review transaction", "Проверка транзакции"), body);
    if (!(co_await std::move(asked)) || !self || !self->m_shown || !actions.authorize)
        co_return;
    QCoro::Task<bool> authorised = actions.authorize();
    if (!(co_await std::move(authorised)) || !self || !self->m_shown)
        co_return;
    dex->session().assertCurrent();
    if (!actions.send)
        throw std::logic_error("the limit page without its send");
    std::shared_ptr<DexOperationState> store = m_store;
    const QString key = gasKey();
    // A top-up's hash is remembered before the transfer can reach the network.
    CorvaneBroadcastRecord record = [store, key, topup](QString hash) -> QCoro::Task<void> {
        if (!topup)
            co_return;
        QCoro::Task<void> saved = store->save(key, hashRecord(hash));
        co_await std::move(saved);
    };
    QCoro::Task<QString> sent = actions.send(call, record);
    const QString hash = co_await std::move(sent);
    if (self && self->m_shown)
        reactive::runInAction([&] {
            m_pending.set(hash);
            if (topup)
                m_gasTransfer.set(hash);
        });
    QCoro::Task<void> waited = chain->waitForReceipt(hash);
    co_await std::move(waited);
    if (self && self->m_shown)
        assign(m_notice, std::optional<QString>(say("Confirmed. Refresh and review the next step.",
                                                   "Подтверждено. Обновите данные и проверьте следующий шаг.")));
}

QCoro::Task<void> DexLimitPage::place() {
    if (!m_args.actions.canSign)
        fail("Limit orders require a software wallet. Hardware wallets can use Swap.");
    if (m_savedOrder.get())
        fail("Resolve the saved order first.");
    QPointer<DexLimitPage> self = this;
    std::shared_ptr<DexClient> dex = m_args.client;
    std::shared_ptr<CorvaneClient> chain = dex->client;
    std::shared_ptr<qvprefs::Preferences> preferences = m_args.preferences;
    const DexActions actions = m_args.actions;
    const DexMarket market = m_args.market;
    const bool buy = m_args.buy;
    const QString saltKey = baseKey() + QStringLiteral(".salt");
    const QString key = orderKey();
    const QString amount = m_amountText;
    const QString price = m_priceText;
    const int days = m_days.get();

    QCoro::Task<int> verified = dex->verifyMarket(market);
    const int fee = co_await std::move(verified);
    QCoro::Task<ChainBlock> latest = chain->block();
    const ChainBlock block = co_await std::move(latest);
    QCoro::Task<QVariant> minRead =
        chain->read(text("minSalt"), {dex->session().maker()}, block.number, dexMarketContract(market));
    const BigInt minSalt = integerOf(co_await std::move(minRead));
    if (!self || !self->m_shown)
        co_return;
    // Salts rise with every order, even within one millisecond, and never fall below the contract's.
    const BigInt last = BigInt(preferences->getInt(saltKey).value_or(0));
    BigInt salt = BigInt(m_args.clock());
    const BigInt next = last + 1;
    if (next > salt)
        salt = next;
    if (minSalt > salt)
        salt = minSalt;
    const DexOrder order =
        buildDexOrder(amount, days, fee, dex->session().maker(), market, block.timestamp, price, salt, !buy);
    QCoro::Task<void> checked = dex->validate(order, fee);
    co_await std::move(checked);
    QCoro::Task<QJsonObject> gasRead = dex->gas();
    const QJsonObject gasInfo = co_await std::move(gasRead);
    QCoro::Task<std::optional<CorvaneCall>> approvalRead = dex->approval(order);
    const std::optional<CorvaneCall> approvalCall = co_await std::move(approvalRead);
    if (!self || !self->m_shown)
        co_return;
    const QString review = reviewText(order, market, buy, price, fee, gasInfo);
    if (approvalCall) {
        // The approval is its own reviewed transaction; the order is reviewed again after it.
        CorvaneCall call = *approvalCall;
        call.description = review + QStringLiteral("\n\n") + approvalCall->description;
        QCoro::Task<void> approved = transaction(call);
        co_await std::move(approved);
        co_return;
    }
    QCoro::Task<bool> asked = confirm(say("Review limit order", "Проверка лимитной заявки"), review);
    if (!(co_await std::move(asked)) || !self || !self->m_shown || !actions.authorize)
        co_return;
    QCoro::Task<bool> authorised = actions.authorize();
    if (!(co_await std::move(authorised)) || !self || !self->m_shown)
        co_return;
    QCoro::Task<void> again = dex->validate(order, fee);
    co_await std::move(again);
    QCoro::Task<std::optional<CorvaneCall>> approvalAgain = dex->approval(order);
    if ((co_await std::move(approvalAgain)).has_value())
        fail("Allowance changed. Review again.");
    // One native integer entry, shared with the range sell orders of the maker.
    if (!storeSalt(*preferences, saltKey, order.salt))
        fail("Could not save order sequence.");
    if (!actions.sign)
        throw std::logic_error("the limit page without its signing");
    QCoro::Task<QString> signing = actions.sign(dexTyped(market, text("Order"), order.message()));
    const QString signature = co_await std::move(signing);
    const QJsonObject saved = savedRecord(order, signature);
    std::shared_ptr<DexOperationState> store = m_store;
    QCoro::Task<void> stored = store->save(key, saved);
    co_await std::move(stored);
    if (!self || !self->m_shown)
        co_return;
    assign(m_savedOrder, std::optional<QJsonObject>(saved));
    QCoro::Task<void> submitted = submitSaved();
    co_await std::move(submitted);
}

QCoro::Task<void> DexLimitPage::submitSaved() {
    QPointer<DexLimitPage> self = this;
    std::shared_ptr<DexClient> dex = m_args.client;
    std::shared_ptr<DexOperationState> store = m_store;
    const std::optional<QJsonObject> saved = m_savedOrder.get();
    if (!saved)
        co_return;
    const QString key = orderKey();
    const QString hash = savedHash(saved).value_or(QString());
    dex->session().assertCurrent();
    QJsonObject answer;
    std::exception_ptr refused;
    try {
        QCoro::Task<QJsonObject> posted = dex->request(text("POST"), text("/api/orders"), marketQuery(m_args.market),
                                                       saved->value(QStringLiteral("payload")).toObject());
        answer = co_await std::move(posted);
    } catch (const DexApiException& e) {
        // Refused for good: the very order will never be accepted. A duplicate or anything else may have
        // arrived, so the order stays for a later check or retry.
        if (e.statusCode() != 400 || e.message() == QLatin1String("duplicate"))
            throw;
        refused = std::current_exception();
    }
    if (refused) {
        QCoro::Task<void> dropped = store->save(key, std::nullopt);
        co_await std::move(dropped);
        if (self && self->m_shown)
            assign(m_savedOrder, std::optional<QJsonObject>());
        std::rethrow_exception(refused);
    }
    if (answerText(answer.value(QStringLiteral("orderHash"))).toLower() != hash.toLower())
        fail("Order response mismatch. Refresh to check the saved order.");
    QCoro::Task<void> removed = store->save(key, std::nullopt);
    co_await std::move(removed);
    if (!self || !self->m_shown)
        co_return;
    reactive::runInAction([&] {
        m_savedOrder.set(std::nullopt);
        m_notice.set(say("Order placed", "Заявка размещена"));
    });
    setField(m_amount, &m_amountText, QString());
}

QCoro::Task<void> DexLimitPage::cancel(QJsonObject order) {
    QPointer<DexLimitPage> self = this;
    std::shared_ptr<DexClient> dex = m_args.client;
    const DexActions actions = m_args.actions;
    const QString hash = order.value(QStringLiteral("orderHash")).toString();
    if (order.value(QStringLiteral("maker")).toString().toLower() != dex->session().maker().toLower())
        fail("Wrong order owner.");
    const QString body = hash + QStringLiteral("\n\n") +
                         say("Cancel the remaining amount. Already executed fills cannot be reversed. No network "
                            "fee for this signature.",
                            "Отменить оставшуюся часть. Исполненные сделки не отменяются. Эта подпись не требует "
                            "комиссии сети.");
    QCoro::Task<bool> asked = confirm(say("Cancel order", "Отменить заявку"), body);
    if (!(co_await std::move(asked)) || !self || !self->m_shown || !actions.authorize)
        co_return;
    QCoro::Task<bool> authorised = actions.authorize();
    if (!(co_await std::move(authorised)) || !self || !self->m_shown)
        co_return;
    if (!actions.sign)
        throw std::logic_error("the limit page without its signing");
    QCoro::Task<QString> signing = actions.sign(dexTyped(m_args.market, text("Cancel"), cancelMessage(hash)));
    const QString signature = co_await std::move(signing);
    QCoro::Task<QString> cancelled = dex->cancel(hash, signature);
    const QString status = co_await std::move(cancelled);
    if (self && self->m_shown)
        assign(m_notice, std::optional<QString>(say("Order status", "Статус заявки") + text(": ") + status));
}

QCoro::Task<void> DexLimitPage::maxOrder() {
    QPointer<DexLimitPage> self = this;
    std::shared_ptr<DexClient> dex = m_args.client;
    const bool buy = m_args.buy;
    BigInt price = 0;
    if (buy) {
        try {
            price = parseAmount(m_priceText);
        } catch (...) {
            price = 0;
        }
        if (price <= 0)
            fail("Enter the limit price first");
    }
    QCoro::Task<BigInt> maxRead = dexMaxBalance(*dex->client, payToken());
    const BigInt most = co_await std::move(maxRead);
    // What the open orders of this side already hold: sell orders of both markets, buy orders of this one.
    DexOrder side;
    side.market = m_args.market;
    side.maker = dex->session().maker();
    side.isSell = !buy;
    QCoro::Task<BigInt> heldRead = dex->committed(side, true);
    const BigInt held = co_await std::move(heldRead);
    BigInt available = dexAvailable(most, held);
    dex->session().assertCurrent();
    if (!self || !self->m_shown)
        co_return;
    if (buy)
        available = available * BigInt("1000000000000000000") / price;
    setField(m_amount, &m_amountText, units(available, 18, 18));
}

QCoro::Task<void> DexLimitPage::maxNative(bool gasField, std::optional<QString> token) {
    QPointer<DexLimitPage> self = this;
    std::shared_ptr<DexClient> dex = m_args.client;
    QCoro::Task<BigInt> read = dexMaxBalance(*dex->client, std::move(token));
    const BigInt amount = co_await std::move(read);
    if (!self || !self->m_shown)
        co_return;
    if (gasField)
        setField(m_gas, &m_gasText, units(amount, 18, 18));
    else
        setField(m_wrapField, &m_wrapText, units(amount, 18, 18));
}

QCoro::Task<void> DexLimitPage::wrap(bool unwrap) {
    const CorvaneCall call = dexWrapCall(*m_args.client->client, m_wrapText, unwrap);
    QCoro::Task<void> sent = transaction(call);
    co_await std::move(sent);
}

QCoro::Task<void> DexLimitPage::topup() {
    if (m_gasTransfer.get())
        fail("Check the previous gas transfer first.");
    QPointer<DexLimitPage> self = this;
    std::shared_ptr<DexClient> dex = m_args.client;
    QCoro::Task<QJsonObject> gasRead = dex->gas();
    const QJsonObject gasInfo = co_await std::move(gasRead);
    if (!usableKeeper(gasInfo))
        fail("Gas prepayment is not available.");
    if (!self || !self->m_shown)
        co_return;
    const BigInt amount = parseAmount(m_gasText);
    QCoro::Task<void> sent = transaction(topupCall(gasInfo.value(QStringLiteral("keeper")).toString(), amount), true);
    co_await std::move(sent);
}

QCoro::Task<void> DexLimitPage::checkCredit() {
    QPointer<DexLimitPage> self = this;
    std::shared_ptr<DexClient> dex = m_args.client;
    std::shared_ptr<DexOperationState> store = m_store;
    const std::optional<QString> transfer = m_gasTransfer.get();
    if (!transfer)
        co_return;
    const QString key = gasKey();
    QCoro::Task<QJsonValue> receiptRead = dex->client->rpc(text("eth_getTransactionReceipt"), {*transfer});
    const QJsonValue receipt = co_await std::move(receiptRead);
    if (receipt.isObject() && parseHexQuantity(receipt.toObject().value(QStringLiteral("status"))) == 0) {
        QCoro::Task<void> removed = store->save(key, std::nullopt);
        co_await std::move(removed);
        if (self && self->m_shown)
            assign(m_gasTransfer, std::optional<QString>());
        // Clears the pending record and fails with the reverted transfer's text.
        QCoro::Task<void> waited = dex->client->waitForReceipt(*transfer, std::chrono::seconds(5));
        co_await std::move(waited);
        co_return;
    }
    try {
        QCoro::Task<void> credited = dex->credit(*transfer);
        co_await std::move(credited);
    } catch (const DexApiException& e) {
        if (e.message() != QLatin1String("already_credited"))
            throw;
    }
    QCoro::Task<void> removed = store->save(key, std::nullopt);
    co_await std::move(removed);
    if (!self || !self->m_shown)
        co_return;
    reactive::runInAction([&] {
        m_gasTransfer.set(std::nullopt);
        m_notice.set(say("Gas payment credited", "Оплата газа зачислена"));
    });
}

std::optional<QString> DexLimitPage::suggestedPrice(int premium) const {
    const std::optional<qint64> at = m_tickerTime.get();
    if (!at || (m_args.clock() - *at) / 1000 > 60)
        return std::nullopt;
    return dexSuggestedPrice(m_marketTicker.get(), premium);
}

void DexLimitPage::applyPrice(int premium) {
    const std::optional<QString> price = suggestedPrice(premium);
    if (!price) {
        assign(m_error, std::optional<QString>(say("Refresh the pool price first.", "Сначала обновите цену пула.")));
        return;
    }
    setField(m_price, &m_priceText, *price);
    m_priceSet = true;
    assign(m_error, std::optional<QString>());
}

void DexLimitPage::setField(QLineEdit* field, QString* stored, const QString& value) {
    *stored = value;
    if (field && field->text() != value) {
        const QSignalBlocker quiet(field);
        field->setText(value);
    }
}

void DexLimitPage::run(std::function<QCoro::Task<void>()> action) {
    ExceptionHandler::runGuarded(work(std::move(action)));
}

namespace {

// The widgets of a layout in the order the layout shows them, each followed by its own.
void visualOrder(QLayout* layout, QList<QWidget*>& out) {
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            out << w;
            if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && scroll->widget()) {
                out << scroll->widget();
                visualOrder(scroll->widget()->layout(), out);
            } else {
                visualOrder(w->layout(), out);
            }
        } else {
            visualOrder(item->layout(), out);
        }
    }
}

} // namespace

void DexLimitPage::orderTabs() {
    if (!m_frame)
        return;
    QList<QWidget*> all;
    visualOrder(m_frame->layout(), all);
    QWidget* previous = nullptr;
    QPointer<DexLimitPage> self = this;
    for (QWidget* w : all) {
        // A group's header opens rows that Tab must reach in their place.
        if (auto* header = qobject_cast<QPushButton*>(w);
            header && header->objectName().endsWith(QLatin1String("_header")) &&
            !header->property("limitTabs").toBool()) {
            header->setProperty("limitTabs", true);
            connect(header, &QPushButton::clicked, this, [self] {
                if (self)
                    self->orderTabs();
            });
        }
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void DexLimitPage::bind(std::function<void()> update) {
    m_autoruns.push_back(reactive::autorun(std::move(update)));
}

QPushButton* DexLimitPage::button(const QString& caption, const QString& key, const char* kind,
                                  std::function<QCoro::Task<void>()> action, std::function<bool()> enabled) {
    auto* made = new QPushButton(caption);
    made->setObjectName(key);
    made->setProperty("corvaneKind", QString::fromLatin1(kind));
    made->setCursor(Qt::PointingHandCursor);
    if (QLatin1String(kind) != QLatin1String("text"))
        made->setMinimumHeight(44);
    QPointer<DexLimitPage> self = this;
    connect(made, &QPushButton::clicked, this, [self, action] {
        if (self && action)
            self->run(action);
    });
    m_controls.push_back({made, std::move(enabled)});
    return made;
}

QLineEdit* DexLimitPage::field(QVBoxLayout* column, const QString& key, const QString& caption,
                               const CorvaneThemeData& theme, QString* stored, std::function<bool()> enabled) {
    column->addWidget(label(caption, theme.bodySmall));
    column->addWidget(gap(6));
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    edit->setAccessibleName(caption);
    edit->setPlaceholderText(QStringLiteral("0.0"));
    edit->setMinimumHeight(40);
    // Digits with one decimal point and no sign.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*\\.?[0-9]*$")), edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
    edit->setText(*stored);
    connect(edit, &QLineEdit::textChanged, this, [stored](const QString& value) { *stored = value; });
    m_controls.push_back({edit, std::move(enabled)});
    column->addWidget(edit);
    return edit;
}

QWidget* DexLimitPage::screen(const CorvaneThemeData& theme) {
    // Built again on a theme change: the old widgets' bindings go with them.
    m_autoruns.clear();
    m_controls.clear();
    QPointer<DexLimitPage> self = this;

    auto* frame = new QWidget;
    m_frame = frame;
    auto* frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    frameColumn->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 4);
    bar->setSpacing(4);
    auto* back = new kit::BackButton;
    back->setObjectName(backKey());
    back->setToolTip(say("Back", "Назад"));
    back->setAccessibleName(say("Back", "Назад"));
    connect(back, &QToolButton::clicked, this, [self] {
        if (!self || !self->onBackRequest())
            return;
        if (Navigator* navigator = navigatorOf(self))
            navigator->maybePop();
    });
    bar->addWidget(back);
    bar->addWidget(label(title(), theme.appBarTitle), 1);
    auto* refreshIcon = new QToolButton;
    refreshIcon->setObjectName(refreshIconKey());
    refreshIcon->setIcon(refreshArrow(theme.colors.accent()));
    refreshIcon->setIconSize(QSize(22, 22));
    refreshIcon->setFixedSize(40, 40);
    refreshIcon->setAutoRaise(true);
    refreshIcon->setCursor(Qt::PointingHandCursor);
    refreshIcon->setToolTip(say("Refresh", "Обновить"));
    refreshIcon->setAccessibleName(say("Refresh", "Обновить"));
    connect(refreshIcon, &QToolButton::clicked, this, [self] {
        if (self)
            self->run([]() -> QCoro::Task<void> { co_return; });
    });
    m_controls.push_back({refreshIcon, {}});
    bar->addWidget(refreshIcon);
    frameColumn->addLayout(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("corvane_page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    auto* progress = new QProgressBar;
    progress->setObjectName(progressKey());
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    column->addWidget(progress);
    CorvaneTextStyle errorStyle = theme.bodyMedium;
    errorStyle.color = theme.colors.peach();
    QLabel* errorLine = label(QString(), errorStyle, errorKey());
    errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(errorLine);
    CorvaneTextStyle noticeStyle = theme.bodyMedium;
    noticeStyle.color = theme.colors.accent();
    QLabel* noticeLine = label(QString(), noticeStyle, noticeKey());
    column->addWidget(noticeLine);

    // The pending transaction.
    CorvanePanel* pendingPanel = panel(say("Transaction pending", "Ожидающая транзакция"), theme);
    pendingPanel->setObjectName(pendingKey());
    QPlainTextEdit* pendingHash = hashBox(pendingKey() + QStringLiteral("_hash"));
    pendingPanel->column()->addWidget(pendingHash);
    pendingPanel->column()->addWidget(gap(8));
    auto* pendingButtons = new QHBoxLayout;
    pendingButtons->setSpacing(8);
    pendingButtons->addWidget(button(say("View on BscScan", "Открыть BscScan"), viewKey(), "outlined",
                                     [self]() -> QCoro::Task<void> {
                                         if (self && self->m_pending.get() && self->m_args.actions.viewTransaction)
                                             self->m_args.actions.viewTransaction(*self->m_pending.get());
                                         co_return;
                                     }));
    pendingButtons->addWidget(button(say("Check confirmation", "Проверить подтверждение"), checkKey(), "outlined",
                                     [self]() -> QCoro::Task<void> {
                                         if (!self || !self->m_pending.get())
                                             co_return;
                                         std::shared_ptr<CorvaneClient> chain = self->m_args.client->client;
                                         const QString hash = *self->m_pending.get();
                                         QCoro::Task<void> waited =
                                             chain->waitForReceipt(hash, std::chrono::seconds(5));
                                         co_await std::move(waited);
                                     }));
    pendingPanel->column()->addLayout(pendingButtons);
    column->addWidget(pendingPanel);

    // The saved order.
    CorvanePanel* savedPanel = new CorvanePanel;
    savedPanel->setObjectName(savedKey());
    savedPanel->column()->addWidget(label(say("Saved order: confirm its status before creating another. Retrying "
                                             "sends the same order.",
                                             "Сохранённая заявка: проверьте статус перед созданием новой. Повтор "
                                             "отправляет ту же заявку."),
                                          theme.bodyMedium));
    savedPanel->column()->addWidget(gap(8));
    QPlainTextEdit* savedHashBox = hashBox(savedKey() + QStringLiteral("_hash"));
    savedPanel->column()->addWidget(savedHashBox);
    savedPanel->column()->addWidget(gap(8));
    savedPanel->column()->addWidget(button(say("Retry saved order", "Повторить сохранённую заявку"), retryKey(),
                                           "outlined", [self]() -> QCoro::Task<void> {
                                               if (!self)
                                                   co_return;
                                               QCoro::Task<void> sent = self->submitSaved();
                                               co_await std::move(sent);
                                           }));
    column->addWidget(savedPanel);

    orderPanel(theme, column);
    if (m_args.market == DexMarket::wbnb)
        wrapPanel(theme, column);
    gasPanel(theme, column);
    ordersPanel(theme, column);
    column->addWidget(gap(8));
    column->addWidget(button(say("Refresh", "Обновить"), refreshKey(), "outlined",
                             []() -> QCoro::Task<void> { co_return; }));
    column->addStretch(1);
    scroll->setWidget(page);
    frameColumn->addWidget(scroll, 1);

    bind([self, progress, errorLine, noticeLine, pendingPanel, pendingHash, savedPanel, savedHashBox] {
        if (!self)
            return;
        progress->setVisible(self->m_busy.get() || self->m_loading.get());
        const std::optional<QString> error = self->m_error.get();
        errorLine->setVisible(error.has_value());
        errorLine->setText(error.value_or(QString()));
        const std::optional<QString> notice = self->m_notice.get();
        noticeLine->setVisible(notice.has_value());
        noticeLine->setText(notice.value_or(QString()));
        const std::optional<QString> pending = self->m_pending.get();
        pendingPanel->setVisible(pending.has_value());
        if (pendingHash->toPlainText() != pending.value_or(QString()))
            pendingHash->setPlainText(pending.value_or(QString()));
        const std::optional<QString> saved = savedHash(self->m_savedOrder.get());
        savedPanel->setVisible(self->m_savedOrder.get().has_value());
        if (savedHashBox->toPlainText() != saved.value_or(QString()))
            savedHashBox->setPlainText(saved.value_or(QString()));
    });
    bind([self] {
        if (!self)
            return;
        const bool idle = self->idle();
        self->m_tick.get();
        for (const Control& control : self->m_controls)
            if (control.widget)
                control.widget->setEnabled(idle && (!control.enabled || control.enabled()));
    });
    orderTabs();
    return frame;
}

void DexLimitPage::orderPanel(const CorvaneThemeData& theme, QVBoxLayout* column) {
    QPointer<DexLimitPage> self = this;
    CorvanePanel* card = panel(m_args.buy ? say("Buy KVN at your price", "Купить KVN по вашей цене")
                                          : say("Sell KVN at your price", "Продать KVN по вашей цене"),
                               theme);
    QVBoxLayout* inside = card->column();
    QLabel* balance = label(QString(), theme.bodyMedium, balanceKey());
    QLabel* marketPrice = label(QString(), theme.bodyMedium, priceLineKey());
    inside->addWidget(balance);
    inside->addWidget(gap(4));
    inside->addWidget(marketPrice);
    inside->addWidget(gap());

    inside->addWidget(label(say("KVN amount", "Количество KVN"), theme.bodySmall));
    inside->addWidget(gap(6));
    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(8);
    m_amount = new QLineEdit;
    m_amount->setObjectName(amountKey());
    m_amount->setAccessibleName(say("KVN amount", "Количество KVN"));
    m_amount->setPlaceholderText(QStringLiteral("0.0"));
    // Beside the MAX button the row would squeeze the field below its text's height.
    m_amount->setFixedHeight(56);
    m_amount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9]*\\.?[0-9]*$")), m_amount));
    m_amount->setText(m_amountText);
    connect(m_amount, &QLineEdit::textChanged, this, [self](const QString& value) {
        if (self)
            self->m_amountText = value;
    });
    m_controls.push_back({m_amount.data(), {}});
    amountRow->addWidget(m_amount, 1, Qt::AlignVCenter);
    amountRow->addWidget(button(QStringLiteral("MAX"), maxKey(), "text", [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> filled = self->maxOrder();
        co_await std::move(filled);
    }));
    inside->addLayout(amountRow);
    inside->addWidget(gap(12));

    m_price = field(inside, priceKey(),
                    say("Price per KVN", "Цена за KVN") + QStringLiteral(" (") + symbol() + u')', theme,
                    &m_priceText);
    // Typing sets the price for good: refreshes no longer fill it.
    connect(m_price, &QLineEdit::textEdited, this, [self](const QString&) {
        if (self)
            self->m_priceSet = true;
    });
    inside->addWidget(gap(12));
    inside->addWidget(label(say("Set limit price", "Установить лимитную цену"), theme.bodySmall));
    inside->addWidget(gap(6));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    std::vector<std::pair<int, QString>> premiums;
    premiums.emplace_back(0, say("Current price", "Текущая цена"));
    if (!m_args.buy) {
        premiums.emplace_back(100, QStringLiteral("+1%"));
        premiums.emplace_back(500, QStringLiteral("+5%"));
    }
    for (const auto& [premium, caption] : premiums) {
        auto* chip = new QPushButton(caption);
        chip->setObjectName(chipKey(premium));
        chip->setProperty("corvaneKind", QStringLiteral("outlined"));
        chip->setCursor(Qt::PointingHandCursor);
        const int p = premium;
        connect(chip, &QPushButton::clicked, this, [self, p] {
            if (self)
                self->applyPrice(p);
        });
        m_controls.push_back({chip, [self, p] {
                                  return self && self->m_tickerTime.get() && self->m_marketTicker.get() &&
                                         self->suggestedPrice(p).has_value();
                              }});
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    inside->addLayout(chips);
    inside->addWidget(gap(6));
    inside->addWidget(label(say("Editable starting price. Execution is not guaranteed.",
                               "Начальная цена для редактирования. Исполнение не гарантировано."),
                            theme.bodySmall));
    inside->addWidget(gap(12));
    inside->addWidget(label(say("Expires in", "Срок заявки"), theme.bodySmall));
    inside->addWidget(gap(6));
    auto* expiry = new QComboBox;
    expiry->setObjectName(daysKey());
    expiry->setAccessibleName(say("Expires in", "Срок заявки"));
    for (int d : {1, 7, 30})
        expiry->addItem(QString::number(d) + u' ' + say("days", "дней"), d);
    expiry->setCurrentIndex(expiry->findData(m_days.get()));
    connect(expiry, &QComboBox::currentIndexChanged, this, [self, expiry](int index) {
        if (self && index >= 0)
            assign(self->m_days, expiry->itemData(index).toInt());
    });
    m_controls.push_back({expiry, {}});
    inside->addWidget(expiry);
    inside->addWidget(gap(12));
    inside->addWidget(label(say("The minimum includes KVN tax, pool fees and the live execution fee. Partial fills "
                               "are possible. Token approval does not place an order.",
                               "Минимум учитывает налог KVN, комиссии пула и текущую комиссию исполнения. "
                               "Возможно частичное исполнение. Разрешение на токены не размещает заявку."),
                            theme.bodySmall));
    if (!m_args.actions.canSign) {
        inside->addWidget(gap(8));
        inside->addWidget(label(say("Limit signatures are available for software wallets. Hardware wallets can use "
                                   "Swap.",
                                   "Лимитные подписи доступны для программных кошельков. Аппаратные кошельки могут "
                                   "использовать Swap."),
                                theme.bodyMedium));
    }
    inside->addWidget(gap());
    const bool canSign = m_args.actions.canSign;
    inside->addWidget(button(say("Review limit order", "Проверить заявку"), placeKey(), "filled",
                             [self]() -> QCoro::Task<void> {
                                 if (!self)
                                     co_return;
                                 QCoro::Task<void> placed = self->place();
                                 co_await std::move(placed);
                             },
                             [self, canSign] {
                                 return self && canSign && !self->m_savedOrder.get() && !self->m_pending.get();
                             }));
    column->addWidget(card);

    const QString pay = m_args.buy ? symbol() : QStringLiteral("KVN");
    bind([self, balance, marketPrice, pay] {
        if (!self)
            return;
        const std::optional<BigInt> held = self->m_walletBalance.get();
        balance->setText(self->say("Wallet balance", "Баланс кошелька") + QStringLiteral(": ") +
                         (held ? units(*held, 18, 8) : QStringLiteral("—")) + u' ' + pay);
        const std::optional<QJsonObject> ticker = self->m_marketTicker.get();
        const bool priced = ticker && ticker->contains(QStringLiteral("price"));
        marketPrice->setVisible(priced);
        if (priced)
            marketPrice->setText(self->say("Current market price", "Текущая рыночная цена") + QStringLiteral(": ") +
                                 answerText(ticker->value(QStringLiteral("price"))) + u' ' + self->symbol() +
                                 (ticker->value(QStringLiteral("stale")) == QJsonValue(true)
                                      ? self->say(" (stale)", " (устарела)")
                                      : QString()));
    });
}

void DexLimitPage::wrapPanel(const CorvaneThemeData& theme, QVBoxLayout* column) {
    QPointer<DexLimitPage> self = this;
    CorvanePanel* card = panel(QStringLiteral("Wrap / Unwrap"), theme);
    QVBoxLayout* inside = card->column();
    inside->addWidget(label(say("WBNB is used for orders. MAX BNB leaves 0.005 BNB for network fees.",
                               "Для заявок используется WBNB. MAX BNB оставляет 0.005 BNB на комиссии сети."),
                            theme.bodySmall));
    inside->addWidget(gap(12));
    m_wrapField = field(inside, wrapAmountKey(), say("Amount", "Количество"), theme, &m_wrapText);
    inside->addWidget(gap(8));
    auto* maxima = new QHBoxLayout;
    maxima->setSpacing(8);
    maxima->addWidget(button(QStringLiteral("MAX BNB"), maxBnbKey(), "text", [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> filled = self->maxNative(false);
        co_await std::move(filled);
    }));
    maxima->addWidget(button(QStringLiteral("MAX WBNB"), maxWbnbKey(), "text", [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> filled = self->maxNative(false, CorvaneConfig::current().wbnbToken);
        co_await std::move(filled);
    }));
    maxima->addStretch(1);
    inside->addLayout(maxima);
    inside->addWidget(gap(8));
    auto noPending = [self] { return self && !self->m_pending.get(); };
    auto* conversions = new QHBoxLayout;
    conversions->setSpacing(8);
    for (const bool unwrap : {false, true})
        conversions->addWidget(button(unwrap ? QStringLiteral("Unwrap") : QStringLiteral("Wrap"),
                                      unwrap ? unwrapKey() : wrapKey(), "outlined",
                                      [self, unwrap]() -> QCoro::Task<void> {
                                          if (!self)
                                              co_return;
                                          QCoro::Task<void> sent = self->wrap(unwrap);
                                          co_await std::move(sent);
                                      },
                                      noPending));
    inside->addLayout(conversions);
    column->addWidget(card);
}

void DexLimitPage::gasPanel(const CorvaneThemeData& theme, QVBoxLayout* column) {
    QPointer<DexLimitPage> self = this;
    CorvanePanel* card = panel(say("Execution gas", "Газ исполнения"), theme);
    QVBoxLayout* inside = card->column();
    QLabel* freeLine = label(QString(), theme.bodyMedium, gasFreeKey());
    QLabel* reservedLine = label(QString(), theme.bodyMedium, gasReservedKey());
    inside->addWidget(freeLine);
    inside->addWidget(gap(4));
    inside->addWidget(reservedLine);
    inside->addWidget(gap(12));
    QLabel* disabled = label(say("Gas prepayment is currently disabled.", "Предоплата газа сейчас отключена."),
                             theme.bodySmall);
    inside->addWidget(disabled);
    auto* active = new QWidget;
    auto* activeColumn = new QVBoxLayout(active);
    activeColumn->setContentsMargins(0, 0, 0, 0);
    activeColumn->setSpacing(0);
    activeColumn->addWidget(label(say("BNB is held by the DEX keeper to pay execution gas. Unused funds are refunded "
                                     "through DEX support.",
                                     "BNB хранится у исполнителя DEX для оплаты газа. Возврат неиспользованных "
                                     "средств — через поддержку DEX."),
                                  theme.bodySmall));
    activeColumn->addWidget(gap(12));
    auto noTransfer = [self] { return self && !self->m_gasTransfer.get(); };
    m_gas = field(activeColumn, gasAmountKey(), say("Gas top-up (BNB)", "Пополнение газа (BNB)"), theme, &m_gasText,
                  noTransfer);
    auto* maxRow = new QHBoxLayout;
    maxRow->addWidget(button(QStringLiteral("MAX"), gasMaxKey(), "text",
                             [self]() -> QCoro::Task<void> {
                                 if (!self)
                                     co_return;
                                 QCoro::Task<void> filled = self->maxNative(true);
                                 co_await std::move(filled);
                             },
                             noTransfer));
    maxRow->addWidget(label(say("MAX leaves 0.005 BNB for network fees.", "MAX оставляет 0.005 BNB на комиссии сети."),
                            theme.bodySmall),
                      1);
    activeColumn->addLayout(maxRow);
    activeColumn->addWidget(gap(8));
    activeColumn->addWidget(button(say("Review gas top-up", "Проверить пополнение газа"), topupKey(), "outlined",
                                   [self]() -> QCoro::Task<void> {
                                       if (!self)
                                           co_return;
                                       QCoro::Task<void> sent = self->topup();
                                       co_await std::move(sent);
                                   },
                                   [self] { return self && !self->m_pending.get() && !self->m_gasTransfer.get(); }));
    inside->addWidget(active);
    auto* transfer = new QWidget;
    transfer->setObjectName(gasTransferKey());
    auto* transferColumn = new QVBoxLayout(transfer);
    transferColumn->setContentsMargins(0, 12, 0, 0);
    transferColumn->setSpacing(0);
    transferColumn->addWidget(label(say("Transfer saved. Do not send it again. Credit needs network confirmations.",
                                       "Перевод сохранён. Не отправляйте повторно. Зачисление требует "
                                       "подтверждений сети."),
                                    theme.bodyMedium));
    transferColumn->addWidget(gap(8));
    QPlainTextEdit* transferHash = hashBox(gasTransferKey() + QStringLiteral("_hash"));
    transferColumn->addWidget(transferHash);
    transferColumn->addWidget(gap(8));
    transferColumn->addWidget(button(say("Check gas credit", "Проверить зачисление газа"), creditKey(), "outlined",
                                     [self]() -> QCoro::Task<void> {
                                         if (!self)
                                             co_return;
                                         QCoro::Task<void> checked = self->checkCredit();
                                         co_await std::move(checked);
                                     }));
    inside->addWidget(transfer);
    auto* history = new QWidget;
    auto* historyColumn = new QVBoxLayout(history);
    historyColumn->setContentsMargins(0, 12, 0, 0);
    inside->addWidget(history);
    column->addWidget(card);

    CorvaneThemeData held = theme;
    bind([self, freeLine, reservedLine, disabled, active, transfer, transferHash, historyColumn, held] {
        if (!self)
            return;
        const std::optional<QJsonObject> gas = self->m_gasBalance.get();
        const auto line = [&](const char* en, const char* ru, const char* member) {
            return self->say(en, ru) + QStringLiteral(": ") +
                   (gas ? amountOf(*gas, member, 10) : QStringLiteral("—")) + QStringLiteral(" BNB");
        };
        freeLine->setText(line("Available", "Доступно", "freeWei"));
        reservedLine->setText(line("Reserved", "Зарезервировано", "reservedWei"));
        const bool prepay = gas && gas->value(QStringLiteral("prepayActive")) == QJsonValue(true);
        disabled->setVisible(gas && !prepay);
        active->setVisible(prepay);
        const std::optional<QString> hash = self->m_gasTransfer.get();
        transfer->setVisible(hash.has_value());
        if (transferHash->toPlainText() != hash.value_or(QString()))
            transferHash->setPlainText(hash.value_or(QString()));
        const QJsonArray entries = self->m_gasEntries.get();
        while (QLayoutItem* item = historyColumn->takeAt(0)) {
            if (QWidget* w = item->widget())
                w->deleteLater();
            delete item;
        }
        QPointer<DexLimitPage> page = self;
        DexGroup<QWidget*> group(self->m_groups, self->baseKey() + QStringLiteral(".limit-gas-history"),
                                 self->say("Gas history", "История газа"), int(entries.size()), false,
                                 [entries, held] {
                                     std::vector<QWidget*> rows;
                                     for (const QJsonValue& entry : entries) {
                                         const QJsonObject e = entry.toObject();
                                         rows.push_back(label(e.value(QStringLiteral("kind")).toString() +
                                                                  QStringLiteral(" · ") +
                                                                  amountOf(e, "amountWei", 10) + QStringLiteral(" BNB"),
                                                              held.bodySmall));
                                     }
                                     return rows;
                                 });
        historyColumn->addWidget(new DexGroupTile(std::move(group), held));
        self->orderTabs();
    });
}

QWidget* DexLimitPage::orderRow(const QJsonObject& order, bool open, const CorvaneThemeData& theme) {
    QPointer<DexLimitPage> self = this;
    auto* row = new CorvanePanel;
    QVBoxLayout* inside = row->column();
    const bool sell = order.value(QStringLiteral("isSell")) == QJsonValue(true);
    const QString paid = sell ? QStringLiteral("KVN") : symbol();
    const QString got = sell ? symbol() : QStringLiteral("KVN");
    inside->addWidget(label((sell ? say("Sell", "Продать") : say("Buy", "Купить")) + QStringLiteral(" KVN · ") +
                                order.value(QStringLiteral("status")).toString(),
                            theme.titleMedium));
    inside->addWidget(gap(4));
    inside->addWidget(label(amountOf(order, "filledAmount", 8) + QStringLiteral(" / ") +
                                amountOf(order, "makerAmount", 8) + u' ' + paid,
                            theme.bodyMedium));
    inside->addWidget(label(say("Minimum total", "Общий минимум") + QStringLiteral(": ") +
                                amountOf(order, "minTakerAmount", 8) + u' ' + got,
                            theme.bodyMedium));
    const QString hash = order.value(QStringLiteral("orderHash")).toString();
    QLabel* hashLine = label(shortAddress(hash), theme.bodySmall, QStringLiteral("limit-order-hash-") + hash);
    hashLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inside->addWidget(hashLine);
    if (open) {
        inside->addWidget(gap(8));
        const bool canSign = m_args.actions.canSign;
        auto* cancelButton = new QPushButton(say("Cancel order", "Отменить заявку"));
        cancelButton->setObjectName(cancelKey(hash));
        cancelButton->setProperty("corvaneKind", QStringLiteral("outlined"));
        cancelButton->setMinimumHeight(40);
        {
            const reactive::Untracked quiet;
            cancelButton->setEnabled(idle() && canSign);
        }
        connect(cancelButton, &QPushButton::clicked, this, [self, order] {
            if (self)
                self->run([self, order]() -> QCoro::Task<void> {
                    if (!self)
                        co_return;
                    QCoro::Task<void> cancelled = self->cancel(order);
                    co_await std::move(cancelled);
                });
        });
        m_controls.push_back({cancelButton, [canSign] { return canSign; }});
        inside->addWidget(cancelButton);
    }
    return row;
}

void DexLimitPage::ordersPanel(const CorvaneThemeData& theme, QVBoxLayout* column) {
    QPointer<DexLimitPage> self = this;
    auto* card = new CorvanePanel;
    auto* groups = new QVBoxLayout;
    groups->setContentsMargins(0, 0, 0, 0);
    card->column()->addLayout(groups);
    column->addWidget(card);
    CorvaneThemeData held = theme;
    bind([self, groups, held] {
        if (!self)
            return;
        const QJsonArray open = self->m_openOrders.get();
        const QJsonArray history = self->m_orderHistory.get();
        while (QLayoutItem* item = groups->takeAt(0)) {
            if (QWidget* w = item->widget())
                w->deleteLater();
            delete item;
        }
        // Rows of a former list go with it; their controls are forgotten.
        std::erase_if(self->m_controls, [](const Control& c) { return c.widget.isNull(); });
        const QString key = self->orderKey();
        QPointer<DexLimitPage> page = self;
        auto emptyLine = [held](const QString& value) { return static_cast<QWidget*>(label(value, held.bodyMedium)); };
        DexGroup<QWidget*> openGroup(self->m_groups, key + QStringLiteral(".open"),
                                     self->say("Open orders", "Открытые заявки"), int(open.size()), true,
                                     [page, open, held, emptyLine] {
                                         std::vector<QWidget*> rows;
                                         if (!page)
                                             return rows;
                                         if (open.isEmpty())
                                             rows.push_back(emptyLine(page->say("No open orders", "Нет открытых заявок")));
                                         for (const QJsonValue& o : open)
                                             rows.push_back(page->orderRow(o.toObject(), true, held));
                                         return rows;
                                     });
        groups->addWidget(new DexGroupTile(std::move(openGroup), held));
        DexGroup<QWidget*> historyGroup(
            self->m_groups, key + QStringLiteral(".history"), self->say("Order history", "История заявок"),
            int(history.size()), false, [page, history, held, key, emptyLine] {
                std::vector<QWidget*> rows;
                if (!page)
                    return rows;
                if (history.isEmpty())
                    rows.push_back(emptyLine(page->say("No completed orders", "Нет завершённых заявок")));
                // One sub-group per status, in the order the statuses first occur.
                QStringList statuses;
                for (const QJsonValue& o : history) {
                    const QString status = o.toObject().value(QStringLiteral("status")).toString();
                    if (!statuses.contains(status))
                        statuses << status;
                }
                for (const QString& status : statuses) {
                    QJsonArray ofStatus;
                    for (const QJsonValue& o : history)
                        if (o.toObject().value(QStringLiteral("status")).toString() == status)
                            ofStatus.append(o);
                    DexGroup<QWidget*> sub(
                        page->m_groups, key + QStringLiteral(".history.") + status,
                        statusTitle(status, [page](const char* en, const char* ru) { return page->say(en, ru); }),
                        int(ofStatus.size()), false, [page, ofStatus, held] {
                            std::vector<QWidget*> subRows;
                            if (page)
                                for (const QJsonValue& o : ofStatus)
                                    subRows.push_back(page->orderRow(o.toObject(), false, held));
                            return subRows;
                        });
                    rows.push_back(new DexGroupTile(std::move(sub), held));
                }
                return rows;
            });
        groups->addWidget(new DexGroupTile(std::move(historyGroup), held));
        self->orderTabs();
    });
}

} // namespace qv
