#include "core_services/block_heights.h"

#include "core/qova_exception.h"
#include "core_services/http_request_client.h"
#include "core_services/proxy_wrapper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qv {

namespace {

using std::int64_t;

constexpr int64_t spacing = 10'000;
constexpr int64_t maxDateMs = 8'640'000'000'000'000; // the range a date can hold, either side of the epoch

// A table from the checkpoints we know: the rows between them are interpolated linearly in height,
// each time rounded down to the second.
std::vector<Checkpoint> completeTable(std::vector<Checkpoint> anchors, int64_t lastHeight) {
    std::vector<Checkpoint> table;
    table.reserve(std::size_t(lastHeight / spacing));
    std::size_t next = 0;
    for (int64_t height = spacing; height <= lastHeight; height += spacing) {
        while (anchors[next].height < height)
            ++next;
        const Checkpoint& above = anchors[next];
        if (above.height == height) {
            table.push_back(above);
            continue;
        }
        const Checkpoint& below = anchors[next - 1];
        const int64_t time =
            below.time + (above.time - below.time) * (height - below.height) / (above.height - below.height);
        table.push_back({time / 1000 * 1000, height});
    }
    return table;
}

int64_t heightAt(const std::vector<Checkpoint>& points, const QDateTime& date) {
    const int64_t t = date.toMSecsSinceEpoch();
    if (points.empty())
        return 0;
    if (t <= points.front().time)
        return 1;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Checkpoint& p = points[i];
        const Checkpoint& q = points[i + 1];
        if (p.time <= t && t < q.time) {
            const double fraction = double(t - p.time) / double(q.time - p.time);
            return p.height + int64_t(std::floor(double(q.height - p.height) * fraction));
        }
    }
    const Checkpoint& last = points.back();
    const Checkpoint& previous = points[points.size() - 2];
    const double msPerBlock = double(last.time - previous.time) / double(last.height - previous.height);
    return last.height + int64_t(std::floor(double(t - last.time) / msPerBlock));
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QDateTime monthStart(const QDate& date) {
    return QDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0), Qt::LocalTime);
}

} // namespace

const std::vector<Checkpoint>& MoneroHeight::points() {
    static const std::vector<Checkpoint> table = completeTable(
        {
            {1398386790000, 10000},
            {1398970097000, 20000},
            {1458145453000, 1000000},
            {1458780543000, 1010000},
            {1577680194000, 2000000},
            {1578876107000, 2010000},
            {1697813342000, 3000000},
            {1773490619000, 3630000},
            {1774693829000, 3640000},
        },
        3640000);
    return table;
}

const std::vector<Checkpoint>& ZcashHeight::points() {
    static const std::vector<Checkpoint> table = [] {
        const Checkpoint at20k{1480618460000, 20000};
        const Checkpoint at1m{1602220941000, 1000000};
        // Blocks came every 150 s until the change to 75 s between heights 650,000 and 660,000: the
        // stretch between the two checkpoints around it is split there in that ratio, not averaged.
        constexpr int64_t change = 655000;
        const double fastMs =
            double(at1m.time - at20k.time) / double(2 * (change - at20k.height) + (at1m.height - change));
        const int64_t changeTime =
            at20k.time + int64_t(std::floor(2 * fastMs * double(change - at20k.height)));
        return completeTable(
            {
                {1479114667000, 10000},
                at20k,
                {changeTime / 1000 * 1000, change},
                at1m,
                {1677620242000, 2000000},
                {1678374852000, 2010000},
                {1704007238000, 2350000},
                {1704760935000, 2360000},
                {1752997873000, 3000000},
                {1775603525000, 3300000},
                {1776358117000, 3310000},
            },
            3310000);
    }();
    return table;
}

int64_t MoneroHeight::getBlockHeightByTime(const QDateTime& date) {
    return heightAt(points(), date);
}

int64_t ZcashHeight::getBlockHeightByTime(const QDateTime& date) {
    return heightAt(points(), date);
}

QDateTime ZcashHeight::getTimeByBlockHeight(int64_t height) {
    const auto& table = points();
    if (table.empty())
        return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    double ms = 0;
    const Checkpoint& first = table.front();
    if (height < first.height) {
        // Before the first point: back from it at the pace of the first interval.
        const Checkpoint& second = table[1];
        const double perBlock = double(second.time - first.time) / double(second.height - first.height);
        ms = double(first.time) - std::ceil(double(first.height - std::max<int64_t>(height, 0)) * perBlock);
    } else {
        bool placed = false;
        for (std::size_t i = 0; i + 1 < table.size() && !placed; ++i) {
            const Checkpoint& p = table[i];
            const Checkpoint& q = table[i + 1];
            if (p.height <= height && height < q.height) {
                const double fraction = double(height - p.height) / double(q.height - p.height);
                ms = double(p.time) + std::floor(double(q.time - p.time) * fraction);
                placed = true;
            }
        }
        if (!placed) {
            const Checkpoint& last = table.back();
            const Checkpoint& previous = table[table.size() - 2];
            const double perBlock = double(last.time - previous.time) / double(last.height - previous.height);
            ms = double(last.time) + std::floor(double(height - last.height) * perBlock);
        }
    }
    if (!(std::abs(ms) <= double(maxDateMs)))
        throw std::out_of_range("The time of block " + std::to_string(height) + " is out of range");
    return QDateTime::fromMSecsSinceEpoch(int64_t(ms), Qt::UTC);
}

int64_t getMoneroHeigthByDate(const QDateTime& date) {
    return MoneroHeight::getBlockHeightByTime(date.addSecs(-86400));
}

const std::vector<std::pair<QString, int64_t>>& bitcoinMonthHeights() {
    static const std::vector<std::pair<QString, int64_t>> table = {
        {QStringLiteral("2024-08"), 854889}, {QStringLiteral("2024-07"), 850182},
        {QStringLiteral("2024-06"), 846005}, {QStringLiteral("2024-05"), 841590},
        {QStringLiteral("2024-04"), 837182}, {QStringLiteral("2024-03"), 832623},
        {QStringLiteral("2024-02"), 828319}, {QStringLiteral("2024-01"), 823807},
        {QStringLiteral("2023-12"), 819206}, {QStringLiteral("2023-11"), 814765},
        {QStringLiteral("2023-10"), 810098}, {QStringLiteral("2023-09"), 805675},
        {QStringLiteral("2023-08"), 801140}, {QStringLiteral("2023-07"), 796640},
        {QStringLiteral("2023-06"), 792330}, {QStringLiteral("2023-05"), 787733},
        {QStringLiteral("2023-04"), 783403}, {QStringLiteral("2023-03"), 778740},
        {QStringLiteral("2023-02"), 774525}, {QStringLiteral("2023-01"), 769810},
    };
    return table;
}

QDateTime formatMapKey(const QString& key) {
    const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM"));
    if (!date.isValid())
        throw FormatException(QStringLiteral("Not a month key: ") + key);
    return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

int64_t getBitcoinHeightByDate(const QDateTime& date) {
    constexpr int64_t blocksPerDay = 144; // 24 hours of 6 blocks
    const auto& table = bitcoinMonthHeights();
    const QDate day = date.date();
    const QString key = QStringLiteral("%1-%2").arg(day.year()).arg(day.month(), 2, 10, QLatin1Char('0'));

    int64_t start = 0;
    const auto listed =
        std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.first == key; });
    if (listed != table.end()) {
        start = listed->second;
    } else {
        const auto earlier = std::find_if(table.begin(), table.end(),
                                          [&](const auto& row) { return formatMapKey(row.first) < date; });
        // Before the table nothing better is known than the start of the chain: a restore from a
        // later height would miss the wallet's first funds.
        if (earlier == table.end())
            return 0;
        start = earlier->second;
    }
    const int64_t days = monthStart(day).msecsTo(date) / 86'400'000;
    return start + days * blocksPerDay;
}

QDateTime getDateByBitcoinHeight(int64_t height) {
    const auto& table = bitcoinMonthHeights();
    auto entry = table.begin();
    bool found = false;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->second >= height) {
            entry = it;
            found = true;
        }
    }
    if (!found)
        entry = table.begin();
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime start = formatMapKey(entry->first);
    const double hours = std::ceil(double(height - entry->second) / 5.5); // 5.5 blocks an hour
    const double ms = double(start.toMSecsSinceEpoch()) + hours * 3'600'000.0;
    if (ms > double(now.toMSecsSinceEpoch()))
        return now;
    if (ms < -double(maxDateMs))
        throw std::out_of_range("The date of block " + std::to_string(height) + " is out of range");
    return QDateTime::fromMSecsSinceEpoch(int64_t(ms), Qt::LocalTime);
}

QCoro::Task<int64_t> getBitcoinHeightByDateAPI(QDateTime date, QUrl explorer) {
    HttpRequestClient client(ProxyWrapper::instance().getHttpClient());
    const int64_t ms = date.toMSecsSinceEpoch();
    const int64_t seconds = ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
    QUrl url = explorer;
    QString path = explorer.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/v1/mining/blocks/timestamp/") + QString::number(seconds));
    // The answer is a few fields; anything much larger is not an explorer's answer.
    const HttpResponse response = co_await client.send("GET", url, qint64(1024 * 1024), {}, std::nullopt,
                                                       std::chrono::milliseconds(std::chrono::seconds(15)));
    const auto text = strictUtf8(response.body);
    if (!text)
        throw FormatException(QStringLiteral("The explorer's answer is not UTF-8"));
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    const QJsonValue height =
        document.isObject() ? document.object().value(QStringLiteral("height")) : QJsonValue();
    const qint64 a = height.toInteger(0);
    if (!height.isDouble() || a != height.toInteger(1))
        throw FormatException(QStringLiteral("The explorer's answer has no block height: ") +
                              text->left(200));
    co_return a;
}

} // namespace qv
