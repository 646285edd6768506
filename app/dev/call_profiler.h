#pragma once
// The Monero call profiler's report: each C API function's call count and times against the budget of
// one 120 Hz frame, slowest 95th percentile first.

#include "core/enum_text.h"
#include "core/wallet_type.h"

#include <QList>
#include <QMap>
#include <QString>

namespace qv {

enum class ProfilableWallet { monero, wownero, zano };
template <> struct EnumInfo<ProfilableWallet> {
    static constexpr std::string_view typeName = "ProfilableWallet";
    static constexpr std::array<std::string_view, 3> names = {"monero", "wownero", "zano"};
};
// Throws "Unknown wallet type" for a wallet type without a timing table.
ProfilableWallet profilableWalletOf(WalletType type);

namespace frame_tiers {
inline constexpr qint64 green = 83;
inline constexpr qint64 blue = 833;
inline constexpr qint64 blueGrey = 4166;
inline constexpr qint64 yellow = 8333;
inline constexpr qint64 frameTime = 8333;
inline constexpr qint64 orange = 16666;
} // namespace frame_tiers

enum class FrameTier { green, blue, blueGrey, yellow, orange, red };
FrameTier frameTierOf(double micros);

struct TierLegendLine {
    QString text;
    FrameTier tier;
};
// The six legend lines, in the tiers' order.
QList<TierLegendLine> tierLegend();

using CallTimings = QMap<QString, QList<qint64>>;

// The element at ceil(0.95 n) - 1 of the sorted durations; the list must not be empty.
qint64 n95th(QList<qint64> durations);
// The last "MONERO_Wallet_init" duration, or 1,700,298 µs without one.
qint64 getOpenWalletTime(const CallTimings& timings);
QString performanceInfoText(const CallTimings& timings);

struct ProfilerLine {
    QString text;
    FrameTier tier;
};
struct ProfilerCard {
    QString function;
    FrameTier titleTier;
    ProfilerLine count;
    ProfilerLine total;
    QList<ProfilerLine> lines; // average, min, max, 95th
};
// One card per function with durations, largest 95th percentile first; a function whose list a roll-up
// emptied has nothing to summarise and gets no card.
QList<ProfilerCard> profilerCards(const CallTimings& timings);

} // namespace qv
