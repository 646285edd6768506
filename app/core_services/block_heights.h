#pragma once
// Block heights by date and dates by block height, from fixed checkpoint tables, without asking a
// node; and the Bitcoin height at a moment from a block-explorer service. Heights used to start a
// restore only ever err low.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <utility>
#include <vector>

namespace qv {

struct Checkpoint {
    std::int64_t time;   // ms since the epoch (UTC) of the block at `height`
    std::int64_t height; // a multiple of 10,000
};

class MoneroHeight {
public:
    // 364 points, heights 10,000 to 3,640,000.
    static const std::vector<Checkpoint>& points();
    static std::int64_t getBlockHeightByTime(const QDateTime& date);
};

class ZcashHeight {
public:
    // 331 points, heights 10,000 to 3,310,000.
    static const std::vector<Checkpoint>& points();
    static std::int64_t getBlockHeightByTime(const QDateTime& date);
    // UTC. std::out_of_range for a height whose time no date can hold.
    static QDateTime getTimeByBlockHeight(std::int64_t height);
};

// The Monero height one day before the date.
std::int64_t getMoneroHeigthByDate(const QDateTime& date);

// Month keys ("yyyy-MM") and the heights at the start of those months, newest first.
const std::vector<std::pair<QString, std::int64_t>>& bitcoinMonthHeights();
// The first day of the month at 00:00 local time; FormatException for a text that is no month key.
QDateTime formatMapKey(const QString& key);
// A height at or below the one at that date (0 before the table's first month).
std::int64_t getBitcoinHeightByDate(const QDateTime& date);
// Local time; never later than now.
QDateTime getDateByBitcoinHeight(std::int64_t height);

inline constexpr const char* defaultBitcoinExplorer = "https://mempool.space";
// The explorer's height at the date (rounded to the second). The connection must open within 15 s.
// Transport failures pass through; a body that is not UTF-8 JSON with an integer "height" is a
// FormatException.
QCoro::Task<std::int64_t>
getBitcoinHeightByDateAPI(QDateTime date, QUrl explorer = QUrl(QLatin1String(defaultBitcoinExplorer)));

} // namespace qv
