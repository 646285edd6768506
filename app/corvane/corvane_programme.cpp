// The programme operations of the chain client: the snapshot of a wallet's programme state and the
// preparing operations of every write a member can make.

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"

#include "core_services/settle.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <exception>
#include <optional>

namespace qv {

namespace {

// Texts are made in plain functions: string literals of Qt's macros inside coroutines trip the compiler.
[[noreturn]] void fail(const char* text) {
    throw CorvaneException(QString::fromUtf8(text));
}

[[noreturn]] void fail(const QString& text) {
    throw CorvaneException(text);
}

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QVariant big(const BigInt& value) {
    return bigIntValue(value);
}

bool isZeroAddress(const QString& address) {
    const QString digits =
        address.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? address.mid(2) : address;
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
}

bool sameAddress(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString planName(int plan) {
    static const char* const names[] = {"Gamma", "Beta", "Alpha"};
    return plan >= 0 && plan <= 2 ? text(names[plan]) : QString();
}

const QStringList& constantKeys() {
    static const QStringList keys{
        QStringLiteral("paymentAsset"),        QStringLiteral("capitalAsset"),
        QStringLiteral("paymentUnitScale"),    QStringLiteral("capitalTokenUnit"),
        QStringLiteral("MINIMUM_CAPITAL_USD"), QStringLiteral("MINIMUM_PAYOUT_USD"),
        QStringLiteral("HARVEST_BATCH_LIMIT"), QStringLiteral("NETWORK_THRESHOLD_USD"),
        QStringLiteral("launchedAt"),          QStringLiteral("frlpGateway"),
        QStringLiteral("SALES_MILESTONE_USD"), QStringLiteral("MILESTONE_REWARD_USD"),
    };
    return keys;
}

const QStringList& memberKeys() {
    static const QStringList keys{
        QStringLiteral("isMember"),
        QStringLiteral("isSuspended"),
        QStringLiteral("sponsorOf"),
        QStringLiteral("claimableUsd"),
        QStringLiteral("committedCapitalUsd"),
        QStringLiteral("yieldLifetimeUsd"),
        QStringLiteral("matchingLifetimeUsd"),
        QStringLiteral("milestoneLifetimeUsd"),
        QStringLiteral("paidLifetimeUsd"),
        QStringLiteral("redeemedLifetimeUsd"),
        QStringLiteral("sponsoredVolumeUsd"),
        QStringLiteral("processedMilestones"),
        QStringLiteral("lotCount"),
        QStringLiteral("matchingLevelLimit"),
        QStringLiteral("memberRank"),
        QStringLiteral("groupSalesUsd"),
        QStringLiteral("depositedLifetimeUsd"),
        QStringLiteral("availableGrantVolumeUsd"),
        QStringLiteral("grantVolumeUsedUsd"),
        QStringLiteral("grantYieldDue"),
        QStringLiteral("accountYieldDue"),
        QStringLiteral("networkWeightUsd"),
    };
    return keys;
}

BigInt field(const QVariantMap& record, const char* key) {
    return integerOf(record.value(QLatin1String(key)));
}

bool isTrue(const QVariantMap& record, const char* key) {
    const QVariant value = record.value(QLatin1String(key));
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

qint64 smallInteger(const BigInt& value) {
    if (value < 0 || value > std::numeric_limits<qint64>::max())
        throw std::invalid_argument("a count out of range");
    return static_cast<qint64>(value);
}

QString enrollDescription(const QString& sponsor) {
    if (sameAddress(sponsor, CorvaneConfig::current().defaultSponsor))
        return QStringLiteral("Register in Corvane");
    return QStringLiteral("Register in Corvane\nSponsor: ") + sponsor;
}

// The sponsor a registration names: the "invite" (else "ref") of a link of the product's web host, else
// the text as typed; empty for the default sponsor.
QString sponsorOfText(const QString& typed) {
    const QString trimmed = typed.trimmed();
    const QString host = CorvaneConfig::current().webHost;
    const QUrl url(trimmed, QUrl::StrictMode);
    QString sponsor = trimmed;
    if (!host.isEmpty() && url.isValid() && url.host().compare(host, Qt::CaseInsensitive) == 0) {
        const QUrlQuery query(url);
        for (const QString& key : {QStringLiteral("invite"), QStringLiteral("ref")})
            if (query.hasQueryItem(key)) {
                sponsor = query.queryItemValue(key, QUrl::FullyDecoded).trimmed();
                break;
            }
    }
    return sponsor.isEmpty() ? CorvaneConfig::current().defaultSponsor : sponsor;
}

QString approvalDescription(const BigInt& amount, bool reset) {
    if (reset)
        return QStringLiteral(
            "Reset the existing USDT allowance to 0.\nContinue the deposit after confirmation.");
    return QStringLiteral("Approve exactly ") + usd(amount) +
           QStringLiteral(" USDT for Corvane v10.\nContinue the deposit after confirmation.");
}

QString largeDepositDescription(const BigInt& amount, int plan, const BigInt& value) {
    const BigInt wbnbRoute = BigInt(5000) * usdUnit;
    const QString route = value >= wbnbRoute
                              ? QStringLiteral("85%: WBNB TWAP, then KVN/WBNB V2 liquidity to Gateway.")
                              : QStringLiteral("85%: KVN TWAP to Gateway.");
    return QStringLiteral("Deposit ") + usd(amount) + QStringLiteral(" USDT • ") + planName(plan) + u'\n' +
           route +
           QStringLiteral(
               "\nThree-hour TWAP; unspent funds retry with fresh 5% limits. Income starts when the "
               "deposit opens. Shared LP does not replace FRLP withdrawals.");
}

QString smallDepositDescription(const BigInt& amount, int plan, const BigInt& minimumBought, int decimals) {
    return QStringLiteral("Deposit ") + usd(amount) + QStringLiteral(" USDT • ") + planName(plan) +
           QStringLiteral("\nMinimum KVN bought into reserve: ") + units(minimumBought, decimals, decimals) +
           QStringLiteral("\nTotal price tolerance: 5% (includes KVN tax).");
}

QString withdrawDescription(const WithdrawalQuote& quote, const QString& wallet) {
    const QString asset = quote.inToken ? QStringLiteral("KVN") : QStringLiteral("USDT");
    return QStringLiteral("Withdraw ") + usd(quote.creditUsd) + QStringLiteral(" credit\nExpected: ") +
           units(quote.expected, quote.decimals) + u' ' + asset + QStringLiteral("\nMinimum received: ") +
           units(quote.minimumReceived, quote.decimals, quote.decimals) + u' ' + asset +
           QStringLiteral("\nTo your wallet: ") + wallet;
}

QString batchDescription(qint64 start, qint64 finish) {
    return QStringLiteral("Collect yield from positions ") + QString::number(start + 1) +
           QStringLiteral("–") + QString::number(finish) + QStringLiteral(" into USD credit.");
}

QString grantRequirement(const BigInt& threshold, const BigInt& principal) {
    return QStringLiteral("Requires ") + usd(threshold) + QStringLiteral(" personal deposits and ") +
           usd(principal) + QStringLiteral(" available direct volume.");
}

QString grantDescription(int kind, const BigInt& principal) {
    return QStringLiteral("Activate ") + (kind == 1 ? QStringLiteral("Corvane") : QStringLiteral("Army")) +
           QStringLiteral(" grant\nUses ") + usd(principal) +
           QStringLiteral(" of available direct volume. Grant principal cannot be withdrawn.");
}

QString frlpWithdrawDescription(qint64 id, const BigInt& accrued) {
    return QStringLiteral("FRLP position #") + QString::number(id + 1) +
           QStringLiteral("\nClaim accumulated ") + units(accrued, 18, 18) +
           QStringLiteral(" BNB to your wallet.\nKVN stays locked in FRLP. The price ladder is unchanged.");
}

QString frlpEnterDescription(qint64 id, const BigInt& minimumCapital) {
    return QStringLiteral("FRLP position #") + QString::number(id + 1) +
           QStringLiteral("\nMinimum KVN capital sent to custody: ") + units(minimumCapital, 18, 18) +
           QStringLiteral(
               " KVN (1% tolerance).\nKVN stays locked in FRLP and is sold gradually on a +10% to +30% "
               "price ladder. Accumulated BNB is withdrawn manually. No fixed completion date or "
               "renewal is required.");
}

QVariantList walletAnd(const QString& wallet, const QVariant& second) {
    return QVariantList{wallet, second};
}

struct TogetherRead {
    QString function;
    QVariantList arguments;
    QString to;
};

// The reads started at once; every one is awaited before the first failure passes on.
QCoro::Task<QVariantList> readTogether(CorvaneClient& client, QList<TogetherRead> reads, QString tag) {
    std::vector<QCoro::Task<QVariant>> started;
    for (const TogetherRead& r : reads)
        started.push_back(client.read(r.function, r.arguments, tag, r.to));
    std::exception_ptr failure;
    std::vector<std::optional<QVariant>> answers(started.size());
    for (std::size_t i = 0; i < started.size(); ++i)
        co_await settle(started[i], answers[i], failure);
    if (failure)
        std::rethrow_exception(failure);
    QVariantList values;
    for (const auto& answer : answers)
        values.append(*answer);
    co_return values;
}

} // namespace

QCoro::Task<BigInt> CorvaneClient::readNumber(QString function, QVariantList arguments, QString blockTag,
                                              QString to) {
    QCoro::Task<QVariant> task =
        read(std::move(function), std::move(arguments), std::move(blockTag), std::move(to));
    const QVariant value = co_await std::move(task);
    BigInt result = integerOf(value);
    co_return result;
}

QCoro::Task<QString> CorvaneClient::readAddress(QString function, QVariantList arguments, QString blockTag,
                                                QString to) {
    QCoro::Task<QVariant> task =
        read(std::move(function), std::move(arguments), std::move(blockTag), std::move(to));
    const QVariant value = co_await std::move(task);
    QString result = value.toString();
    co_return result;
}

QCoro::Task<void> CorvaneClient::_eligible(ChainBlock block) {
    const QString wallet = m_session->maker();
    QCoro::Task<QVariant> member = read(text("isMember"), {wallet}, block.number);
    if (!(co_await std::move(member)).toBool())
        fail("Register this wallet first.");
    QCoro::Task<QVariant> suspended = read(text("isSuspended"), {wallet}, block.number);
    if ((co_await std::move(suspended)).toBool())
        fail("This Corvane account is suspended.");
}

QCoro::Task<ChainBlock> CorvaneClient::eligibleBlock() {
    QCoro::Task<ChainBlock> latest = block();
    const ChainBlock at = co_await std::move(latest);
    QCoro::Task<void> eligible = _eligible(at);
    co_await std::move(eligible);
    co_return at;
}

QCoro::Task<BigInt> CorvaneClient::_marketQuote(ChainBlock block, BigInt amountIn, QString tokenIn,
                                                QString tokenOut) {
    QCoro::Task<QString> vaultRead = readAddress(text("usdtLiquidityVault"), {}, block.number);
    const QString vault = co_await std::move(vaultRead);
    QCoro::Task<QString> routerRead = readAddress(text("router"), {}, block.number, vault);
    const QString router = co_await std::move(routerRead);
    QCoro::Task<QString> wrappedRead = readAddress(text("wrappedNative"), {}, block.number, vault);
    const QString wrapped = co_await std::move(wrappedRead);
    const QVariantList path{tokenIn, wrapped, tokenOut};
    QCoro::Task<QVariant> amountsRead =
        read(text("getAmountsOut"), {big(amountIn), path}, block.number, router);
    const QVariantList amounts = (co_await std::move(amountsRead)).toList();
    if (amounts.isEmpty())
        throw std::invalid_argument("the router gave no amounts");
    BigInt out = integerOf(amounts.back());
    co_return out;
}

QCoro::Task<BigInt> CorvaneClient::_positionDue(ChainBlock block, qint64 from, qint64 to) {
    const QString wallet = m_session->maker();
    BigInt sum = 0;
    for (qint64 id = from; id < to; ++id) {
        QCoro::Task<BigInt> due = readNumber(text("lotYieldDue"), walletAnd(wallet, big(id)), block.number);
        sum += co_await std::move(due);
    }
    co_return sum;
}

QCoro::Task<CorvaneSnapshot> CorvaneClient::snapshot(int page) {
    QCoro::Task<ChainBlock> latest = block();
    const ChainBlock at = co_await std::move(latest);
    const QString tag = at.number;
    const QString wallet = m_session->maker();
    QCoro::Task<QJsonValue> codeRead = rpc(text("eth_getCode"), {programme(), tag});
    const QString code = (co_await std::move(codeRead)).toString();
    if (code.isEmpty() || code == QLatin1String("0x") || code == QLatin1String("0x0"))
        fail("Corvane v10 is unavailable on this node.");

    QVariantMap values;
    // Four reads at a time, the next four once all have answered.
    for (const auto* keys : {&constantKeys(), &memberKeys()}) {
        const QVariantList arguments = keys == &memberKeys() ? QVariantList{wallet} : QVariantList{};
        for (qsizetype start = 0; start < keys->size(); start += 4) {
            QList<TogetherRead> group;
            for (qsizetype i = start; i < std::min(start + 4, keys->size()); ++i)
                group.append(TogetherRead{keys->at(i), arguments, {}});
            QCoro::Task<QVariantList> answers = readTogether(*this, group, tag);
            const QVariantList answered = co_await std::move(answers);
            for (qsizetype i = 0; i < answered.size(); ++i)
                values.insert(keys->at(start + i), answered.at(i));
        }
    }

    const QString gateway = values.value(text("frlpGateway")).toString();
    QCoro::Task<QVariant> pausedRead = read(text("paused"), {}, tag, gateway);
    values.insert(text("frlpPaused"), co_await std::move(pausedRead));
    QList<TogetherRead> termReads;
    for (int plan = 0; plan < 3; ++plan)
        termReads.append(TogetherRead{text("strategyTerm"), QVariantList{big(plan)}, {}});
    QCoro::Task<QVariantList> termsRead = readTogether(*this, termReads, tag);
    values.insert(text("terms"), co_await std::move(termsRead));
    const QString payment = values.value(text("paymentAsset")).toString();
    const QString capital = values.value(text("capitalAsset")).toString();
    for (int i = 0; i < 2; ++i) {
        const QString asset = i == 0 ? payment : capital;
        const QString prefix = i == 0 ? text("payment") : text("capital");
        QCoro::Task<QVariant> decimals = read(text("decimals"), {}, tag, asset);
        values.insert(prefix + text("Decimals"), co_await std::move(decimals));
        QCoro::Task<QVariant> balance = read(text("balanceOf"), {wallet}, tag, asset);
        values.insert(prefix + text("Balance"), co_await std::move(balance));
    }
    QCoro::Task<QJsonValue> bnbRead = rpc(text("eth_getBalance"), {wallet, tag});
    values.insert(text("bnbBalance"), big(parseHexQuantity(co_await std::move(bnbRead))));
    QCoro::Task<QString> trackerRead = readAddress(text("dividends"), {}, tag, capital);
    const QString tracker = co_await std::move(trackerRead);
    BigInt rewards = 0;
    if (!isZeroAddress(tracker)) {
        QCoro::Task<BigInt> rewardRead = readNumber(text("withdrawableDividends"), {wallet}, tag, tracker);
        rewards = co_await std::move(rewardRead);
    }
    values.insert(text("bnbRewards"), big(rewards));

    CorvaneSnapshot result;
    result.block = at;
    for (const int kind : {2, 1}) {
        QCoro::Task<QVariant> grantRead = read(text("grants"), walletAnd(wallet, big(kind)), tag);
        QVariantMap grant = (co_await std::move(grantRead)).toMap();
        QCoro::Task<QVariant> principal = read(text("grantPrincipal"), {big(kind)}, tag);
        grant.insert(text("principal"), co_await std::move(principal));
        QCoro::Task<QVariant> due = read(text("grantYieldDueByKind"), walletAnd(wallet, big(kind)), tag);
        grant.insert(text("due"), co_await std::move(due));
        grant.insert(text("kind"), big(kind));
        result.grants.append(grant);
    }
    const BigInt lots = integerOf(values.value(text("lotCount")));
    const QVariantList terms = values.value(text("terms")).toList();
    for (BigInt id = BigInt(page) * 10; id < lots && id < BigInt(page) * 10 + 10; ++id) {
        QCoro::Task<QVariant> lotRead = read(text("capitalLot"), walletAnd(wallet, big(id)), tag);
        QVariantMap position = (co_await std::move(lotRead)).toMap();
        QCoro::Task<QVariant> due = read(text("lotYieldDue"), walletAnd(wallet, big(id)), tag);
        position.insert(text("due"), co_await std::move(due));
        QCoro::Task<QVariant> frlp = read(text("memberPositions"), walletAnd(wallet, big(id)), tag, gateway);
        position.insert(text("frlp"), co_await std::move(frlp));
        position.insert(text("id"), big(id));
        const BigInt strategy = field(position, "strategy");
        if (strategy < 0 || strategy >= terms.size())
            throw std::invalid_argument("a deposit position of an unknown plan");
        position.insert(text("maturesAt"),
                        big(field(position, "openedAt") + integerOf(terms.at(static_cast<int>(strategy)))));
        result.positions.append(position);
    }
    result.values = values;
    co_return result;
}

QCoro::Task<CorvaneCall> CorvaneClient::enroll(QString typed) {
    QCoro::Task<ChainBlock> latest = block();
    const ChainBlock at = co_await std::move(latest);
    const QString sponsor = sponsorOfText(typed);
    if (!validAddress(sponsor) || isZeroAddress(sponsor))
        fail("Enter a valid sponsor address or Corvane referral link.");
    const QString wallet = m_session->maker();
    if (sameAddress(sponsor, wallet))
        fail("You cannot sponsor yourself.");
    QCoro::Task<QVariant> registered = read(text("isMember"), {wallet}, at.number);
    if ((co_await std::move(registered)).toBool())
        fail("This wallet is already registered.");
    QCoro::Task<QVariant> sponsorRegistered = read(text("isMember"), {sponsor}, at.number);
    if (!(co_await std::move(sponsorRegistered)).toBool())
        fail("Sponsor is not registered.");
    CorvaneCall result = call(text("enroll"), {sponsor}, enrollDescription(sponsor));
    co_return result;
}

QCoro::Task<CorvaneCall> CorvaneClient::deposit(QString amountText, int plan) {
    const BigInt amount = parseAmount(amountText);
    if (plan < 0 || plan > 2)
        fail("Choose a valid plan.");
    QCoro::Task<ChainBlock> latest = eligibleBlock();
    const ChainBlock at = co_await std::move(latest);
    const QString wallet = m_session->maker();
    QCoro::Task<BigInt> minimumRead = readNumber(text("MINIMUM_CAPITAL_USD"), {}, at.number);
    const BigInt minimum = co_await std::move(minimumRead);
    if (amount < minimum)
        fail(text("Minimum deposit: ") + usd(minimum) + u'.');
    QCoro::Task<BigInt> scaleRead = readNumber(text("paymentUnitScale"), {}, at.number);
    const BigInt scale = co_await std::move(scaleRead);
    QCoro::Task<QString> paymentRead = readAddress(text("paymentAsset"), {}, at.number);
    const QString payment = co_await std::move(paymentRead);
    const BigInt tokens = ceilDiv(amount, scale);
    QCoro::Task<BigInt> balanceRead = readNumber(text("balanceOf"), {wallet}, at.number, payment);
    if (co_await std::move(balanceRead) < tokens)
        fail("Insufficient USDT balance on BSC.");
    QCoro::Task<BigInt> allowanceRead =
        readNumber(text("allowance"), {wallet, programme()}, at.number, payment);
    const BigInt allowance = co_await std::move(allowanceRead);
    if (allowance < tokens) {
        const bool reset = allowance > 0;
        CorvaneCall approval = call(text("approve"), {programme(), big(reset ? BigInt(0) : tokens)},
                                    approvalDescription(amount, reset), payment);
        co_return approval;
    }
    const BigInt value = tokens * scale;
    const qint64 deadline = at.timestamp + 600;
    BigInt minimumBought = 1;
    QString description;
    if (value >= BigInt(1200) * usdUnit) {
        description = largeDepositDescription(amount, plan, value);
    } else {
        const BigInt swapIn = tokens - 3 * (tokens * 500 / 10000);
        QCoro::Task<QString> capitalRead = readAddress(text("capitalAsset"), {}, at.number);
        const QString capital = co_await std::move(capitalRead);
        QCoro::Task<BigInt> quoteRead = _marketQuote(at, swapIn, payment, capital);
        const BigInt quote = co_await std::move(quoteRead);
        minimumBought = ceilDiv(quote * 95, 100);
        if (minimumBought <= 0)
            fail("Deposit quote is unavailable.");
        QCoro::Task<BigInt> decimalsRead = readNumber(text("decimals"), {}, at.number, capital);
        const int decimals = static_cast<int>(co_await std::move(decimalsRead));
        description = smallDepositDescription(amount, plan, minimumBought, decimals);
    }
    CorvaneCall result = call(text("openLotWithSlippage"),
                              {big(amount), big(plan), big(tokens), big(minimumBought), big(deadline)},
                              description, {}, deadline);
    co_return result;
}

QCoro::Task<WithdrawalQuote> CorvaneClient::withdrawalQuote(QString amountText, bool inToken) {
    const BigInt credit = parseAmount(amountText);
    QCoro::Task<ChainBlock> latest = eligibleBlock();
    const ChainBlock at = co_await std::move(latest);
    const QString wallet = m_session->maker();
    QCoro::Task<BigInt> minimumRead = readNumber(text("MINIMUM_PAYOUT_USD"), {}, at.number);
    bool outside = credit < co_await std::move(minimumRead);
    if (!outside) {
        QCoro::Task<BigInt> claimableRead = readNumber(text("claimableUsd"), {wallet}, at.number);
        outside = credit > co_await std::move(claimableRead);
    }
    if (outside)
        fail("Withdrawal is below the minimum or above the available credit.");
    QCoro::Task<BigInt> priceRead = readNumber(text("capitalQuoteUsd"), {}, at.number);
    const BigInt price = co_await std::move(priceRead);
    if (price <= 0)
        fail("A valid KVN price is required.");
    QCoro::Task<BigInt> unitRead = readNumber(text("capitalTokenUnit"), {}, at.number);
    const BigInt tokens = credit * co_await std::move(unitRead) / price;
    if (tokens == 0)
        fail("Withdrawal is below one token unit.");
    QCoro::Task<QString> capitalRead = readAddress(text("capitalAsset"), {}, at.number);
    const QString capital = co_await std::move(capitalRead);
    QCoro::Task<QString> paymentRead = readAddress(text("paymentAsset"), {}, at.number);
    const QString payment = co_await std::move(paymentRead);
    WithdrawalQuote quote;
    quote.creditUsd = credit;
    quote.inToken = inToken;
    BigInt base = tokens;
    quote.expected = tokens;
    if (!inToken) {
        QCoro::Task<BigInt> expected = _marketQuote(at, tokens - tokens * 300 / 10000, capital, payment);
        quote.expected = co_await std::move(expected);
        QCoro::Task<BigInt> full = _marketQuote(at, tokens, capital, payment);
        base = co_await std::move(full);
    }
    quote.minimumReceived = ceilDiv(base * 9500, 10000);
    if (quote.minimumReceived <= 0)
        fail("Withdrawal quote is unavailable.");
    QCoro::Task<BigInt> decimalsRead =
        readNumber(text("decimals"), {}, at.number, inToken ? capital : payment);
    quote.decimals = static_cast<int>(co_await std::move(decimalsRead));
    quote.deadline = at.timestamp + 120;
    co_return quote;
}

QCoro::Task<CorvaneCall> CorvaneClient::withdraw(WithdrawalQuote quote) {
    QCoro::Task<ChainBlock> latest = eligibleBlock();
    const ChainBlock at = co_await std::move(latest);
    if (quote.deadline <= at.timestamp)
        fail("Quote expired. Request a new quote.");
    const QString wallet = m_session->maker();
    QCoro::Task<BigInt> claimableRead = readNumber(text("claimableUsd"), {wallet}, at.number);
    if (co_await std::move(claimableRead) < quote.creditUsd)
        fail("Available credit has changed.");
    CorvaneCall result =
        call(text("cashOutAsset"),
             {big(quote.creditUsd), big(quote.minimumReceived), quote.inToken, big(quote.deadline)},
             withdrawDescription(quote, wallet), {}, quote.deadline);
    co_return result;
}

QCoro::Task<CorvaneCall> CorvaneClient::claimBnb() {
    QCoro::Task<ChainBlock> latest = block();
    const ChainBlock at = co_await std::move(latest);
    QCoro::Task<QString> capitalRead = readAddress(text("capitalAsset"), {}, at.number);
    const QString capital = co_await std::move(capitalRead);
    QCoro::Task<QString> trackerRead = readAddress(text("dividends"), {}, at.number, capital);
    const QString tracker = co_await std::move(trackerRead);
    if (isZeroAddress(tracker))
        fail("BNB rewards are not available.");
    QCoro::Task<BigInt> rewardRead =
        readNumber(text("withdrawableDividends"), {m_session->maker()}, at.number, tracker);
    const BigInt reward = co_await std::move(rewardRead);
    if (reward <= 0)
        fail("No BNB rewards available.");
    CorvaneCall result = call(text("withdrawDividends"), {},
                              text("Claim ") + units(reward, 18, 10) + text(" BNB holder rewards."), tracker);
    co_return result;
}

QCoro::Task<QList<CorvaneCall>> CorvaneClient::planClaims() {
    QCoro::Task<ChainBlock> latest = eligibleBlock();
    const ChainBlock at = co_await std::move(latest);
    const QString wallet = m_session->maker();
    QCoro::Task<BigInt> countRead = readNumber(text("lotCount"), {wallet}, at.number);
    const qint64 n = smallInteger(co_await std::move(countRead));
    QCoro::Task<BigInt> limitRead = readNumber(text("HARVEST_BATCH_LIMIT"), {}, at.number);
    const BigInt limit = co_await std::move(limitRead);
    QCoro::Task<BigInt> minimumRead = readNumber(text("MINIMUM_PAYOUT_USD"), {}, at.number);
    const BigInt minimum = co_await std::move(minimumRead);
    QCoro::Task<BigInt> grantRead = readNumber(text("grantYieldDue"), {wallet}, at.number);
    const BigInt grantDue = co_await std::move(grantRead);
    if (limit < 1)
        fail("Invalid harvest limit.");
    QList<CorvaneCall> plan;
    if (limit < n) {
        const qint64 step = static_cast<qint64>(limit);
        for (qint64 start = 0; start < n; start += step) {
            const qint64 finish = std::min(start + step, n);
            QCoro::Task<BigInt> due = _positionDue(at, start, finish);
            if (co_await std::move(due) >= minimum)
                plan.append(
                    call(text("harvestLots"), {big(start), big(finish)}, batchDescription(start, finish)));
        }
        if (grantDue >= minimum)
            plan.append(
                call(text("harvestGrant"), {}, text("Collect yield from both grants into USD credit.")));
    } else {
        QCoro::Task<BigInt> due = _positionDue(at, 0, n);
        if (grantDue + co_await std::move(due) >= minimum)
            plan.append(
                call(text("harvest"), {}, text("Collect all position and grant yield into USD credit.")));
    }
    co_return plan;
}

QCoro::Task<bool> CorvaneClient::stillClaimable(CorvaneCall planned) {
    QCoro::Task<ChainBlock> latest = eligibleBlock();
    const ChainBlock at = co_await std::move(latest);
    const QString wallet = m_session->maker();
    QCoro::Task<BigInt> minimumRead = readNumber(text("MINIMUM_PAYOUT_USD"), {}, at.number);
    const BigInt minimum = co_await std::move(minimumRead);
    if (planned.function == QLatin1String("harvestGrant")) {
        QCoro::Task<BigInt> grantRead = readNumber(text("grantYieldDue"), {wallet}, at.number);
        co_return co_await std::move(grantRead) >= minimum;
    }
    if (planned.function == QLatin1String("harvestLots")) {
        if (planned.arguments.size() != 2)
            throw std::invalid_argument("a batch names its first and last position");
        QCoro::Task<BigInt> due = _positionDue(at, smallInteger(integerOf(planned.arguments.at(0))),
                                               smallInteger(integerOf(planned.arguments.at(1))));
        co_return co_await std::move(due) >= minimum;
    }
    if (planned.function != QLatin1String("harvest"))
        throw std::invalid_argument("not a collection call");
    QCoro::Task<BigInt> countRead = readNumber(text("lotCount"), {wallet}, at.number);
    const qint64 n = smallInteger(co_await std::move(countRead));
    QCoro::Task<BigInt> limitRead = readNumber(text("HARVEST_BATCH_LIMIT"), {}, at.number);
    if (co_await std::move(limitRead) < n)
        fail("Positions changed. Start collecting again.");
    QCoro::Task<BigInt> due = _positionDue(at, 0, n);
    const BigInt positions = co_await std::move(due);
    QCoro::Task<BigInt> grantRead = readNumber(text("grantYieldDue"), {wallet}, at.number);
    co_return positions + co_await std::move(grantRead) >= minimum;
}

QCoro::Task<CorvaneCall> CorvaneClient::activateGrant(int kind) {
    if (kind != 1 && kind != 2)
        fail("Invalid grant.");
    QCoro::Task<ChainBlock> latest = eligibleBlock();
    const ChainBlock at = co_await std::move(latest);
    const QString wallet = m_session->maker();
    QCoro::Task<QVariant> grantRead = read(text("grants"), walletAnd(wallet, big(kind)), at.number);
    const QVariantMap grant = (co_await std::move(grantRead)).toMap();
    if (isTrue(grant, "isActivated") || isTrue(grant, "isRevoked"))
        fail("This grant cannot be activated again.");
    QCoro::Task<BigInt> depositedRead = readNumber(text("depositedLifetimeUsd"), {wallet}, at.number);
    const BigInt deposited = co_await std::move(depositedRead);
    QCoro::Task<BigInt> thresholdRead = readNumber(text("NETWORK_THRESHOLD_USD"), {}, at.number);
    const BigInt threshold = co_await std::move(thresholdRead);
    QCoro::Task<BigInt> availableRead = readNumber(text("availableGrantVolumeUsd"), {wallet}, at.number);
    const BigInt available = co_await std::move(availableRead);
    QCoro::Task<BigInt> principalRead = readNumber(text("grantPrincipal"), {big(kind)}, at.number);
    const BigInt principal = co_await std::move(principalRead);
    if (deposited < threshold || available < principal)
        fail(grantRequirement(threshold, principal));
    CorvaneCall result = call(text("activateGrant"), {big(kind)}, grantDescription(kind, principal));
    co_return result;
}

QCoro::Task<CorvaneCall> CorvaneClient::frlpAction(qint64 id, QString action) {
    const bool enter = action == QLatin1String("enter");
    if (id < 0 || (!enter && action != QLatin1String("withdraw")))
        fail("Invalid FRLP action.");
    QCoro::Task<ChainBlock> latest = eligibleBlock();
    const ChainBlock at = co_await std::move(latest);
    const QString wallet = m_session->maker();
    QCoro::Task<QString> gatewayRead = readAddress(text("frlpGateway"), {}, at.number);
    const QString gateway = co_await std::move(gatewayRead);
    QCoro::Task<QString> applicationRead = readAddress(text("application"), {}, at.number, gateway);
    if (!sameAddress(co_await std::move(applicationRead), programme()))
        fail("FRLP application mismatch.");
    QCoro::Task<QVariant> positionRead =
        read(text("memberPositions"), walletAnd(wallet, big(id)), at.number, gateway);
    const QVariantMap position = (co_await std::move(positionRead)).toMap();
    if (!enter) {
        const BigInt accrued = field(position, "bnbAccrued");
        if (!isTrue(position, "entered") || accrued <= 0)
            fail("No BNB available yet.");
        CorvaneCall result =
            call(text("withdrawBnb"), {big(id)}, frlpWithdrawDescription(id, accrued), gateway);
        co_return result;
    }
    QCoro::Task<QVariant> lotRead = read(text("capitalLot"), walletAnd(wallet, big(id)), at.number);
    const QVariantMap capital = (co_await std::move(lotRead)).toMap();
    QCoro::Task<BigInt> termRead =
        readNumber(text("strategyTerm"), {big(field(capital, "strategy"))}, at.number);
    const BigInt term = co_await std::move(termRead);
    if (!isTrue(capital, "isCommitted") || isTrue(position, "entered") ||
        BigInt(at.timestamp) < field(capital, "openedAt") + term)
        fail("Capital is still locked or already entered FRLP.");
    QCoro::Task<QVariant> pausedRead = read(text("paused"), {}, at.number, gateway);
    const bool paused = (co_await std::move(pausedRead)).toBool();
    QCoro::Task<QVariant> configuredRead = read(text("configured"), {}, at.number, gateway);
    const bool configured = (co_await std::move(configuredRead)).toBool();
    if (paused || !configured)
        fail("FRLP entry is paused. Try again later.");
    QCoro::Task<BigInt> priceRead = readNumber(text("capitalQuoteUsd"), {}, at.number);
    const BigInt price = co_await std::move(priceRead);
    if (price <= 0)
        fail("A valid KVN price is required.");
    QCoro::Task<BigInt> unitRead = readNumber(text("capitalTokenUnit"), {}, at.number);
    const BigInt minimumCapital =
        (field(capital, "principalUsd") * co_await std::move(unitRead) / price) * 99 / 100;
    if (minimumCapital <= 0)
        fail("FRLP amount is too small.");
    CorvaneCall result =
        call(text("enterFRLP"), {big(id), big(minimumCapital)}, frlpEnterDescription(id, minimumCapital));
    co_return result;
}

QCoro::Task<CorvaneCall> CorvaneClient::redeem(qint64 id) {
    QCoro::Task<CorvaneCall> entry = frlpAction(id, text("enter"));
    CorvaneCall result = co_await std::move(entry);
    co_return result;
}

} // namespace qv
