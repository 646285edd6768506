#include "sync_status.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qv {

namespace {

SyncingSyncStatus::Clock& clock() {
    static SyncingSyncStatus::Clock c;
    return c;
}

QDateTime now() {
    return clock() ? clock()() : QDateTime::currentDateTime();
}

constexpr std::chrono::milliseconds kNoRateEta{172'800'000}; // two days

} // namespace

SyncingSyncStatus::SyncingSyncStatus(int blocksLeft, double fraction)
    : m_blocksLeft(blocksLeft), m_fraction(fraction) {
    updateEtaHistory(blocksLeft);
    if (!syncStartTime())
        syncStartTime() = now();
}

std::shared_ptr<SyncingSyncStatus> SyncingSyncStatus::fromHeightValues(int chainTip, int initialSyncHeight,
                                                                       int syncHeight) {
    const int blocksLeft = chainTip - syncHeight + 1;
    double fraction = 0.0;
    if (syncHeight - initialSyncHeight > 0) {
        // A start at the tip with the sync already past it is complete, not a division by zero.
        fraction = chainTip == initialSyncHeight
                       ? 1.0
                       : double(syncHeight - initialSyncHeight) / double(chainTip - initialSyncHeight);
    }
    return std::make_shared<SyncingSyncStatus>(blocksLeft, fraction);
}

std::map<QDateTime, int>& SyncingSyncStatus::blockHistory() {
    static std::map<QDateTime, int> history;
    return history;
}

std::optional<QDateTime>& SyncingSyncStatus::syncStartTime() {
    static std::optional<QDateTime> start;
    return start;
}

std::optional<std::chrono::milliseconds>& SyncingSyncStatus::lastEta() {
    static std::optional<std::chrono::milliseconds> last;
    return last;
}

void SyncingSyncStatus::updateEtaHistory(int blocksLeft) {
    blockHistory()[now()] = blocksLeft;
}

SyncingSyncStatus::Clock SyncingSyncStatus::setClock(Clock c) {
    Clock previous = std::move(clock());
    clock() = std::move(c);
    return previous;
}

double SyncingSyncStatus::calculateBlockRate() {
    const auto& history = blockHistory(); // ordered by time, oldest first
    if (history.size() <= 1)
        return 0.0;
    const std::vector<std::pair<QDateTime, int>> samples(history.begin(), history.end());
    const std::size_t n = samples.size();
    double weights = 0, weightedBlocks = 0, weightedMillis = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double blocks = double(samples[i].second) - double(samples[i + 1].second);
        const double millis = double(samples[i].first.msecsTo(samples[i + 1].first));
        // Rising counts (a reorganisation, a new sync) and same-moment samples say nothing about speed.
        if (blocks <= 0 || millis <= 0)
            continue;
        const double weight = 1.0 / (1.0 + 0.1 * double(n - 1 - i));
        weights += weight;
        weightedBlocks += blocks * weight;
        weightedMillis += millis * weight;
    }
    if (weights == 0 || weightedMillis == 0)
        return 0.0;
    return weightedBlocks / weightedMillis;
}

QDateTime SyncingSyncStatus::calculateEta() const {
    const double rate = calculateBlockRate();
    if (rate == 0)
        return now().addMSecs(kNoRateEta.count());
    return now().addMSecs(std::llround(double(m_blocksLeft) / rate));
}

std::chrono::milliseconds SyncingSyncStatus::getEtaDuration() const {
    return std::chrono::milliseconds(now().msecsTo(calculateEta()));
}

std::optional<QString> SyncingSyncStatus::getFormattedEta() const {
    const auto duration = getEtaDuration();
    if (duration >= std::chrono::hours(24) || m_blocksLeft < 100)
        return std::nullopt;
    const auto smoothed = applySmoothing(duration);
    lastEta() = smoothed;
    return formatDuration(smoothed);
}

QString SyncingSyncStatus::getFormattedEtaWithPlaceholder() const {
    if (blockHistory().size() > 2) {
        if (auto eta = getFormattedEta())
            return *eta;
    }
    return QStringLiteral("Syncing...");
}

bool SyncingSyncStatus::shouldShowBlocksRemaining() {
    const auto& start = syncStartTime();
    if (!start)
        return true;
    return start->msecsTo(now()) / 1000 < 15;
}

std::chrono::milliseconds SyncingSyncStatus::applySmoothing(std::chrono::milliseconds next) {
    const auto& last = lastEta();
    if (!last)
        return next;
    const double diffSeconds = double(std::llabs(next.count() - last->count())) / 1000.0;
    const long long direction = last->count() < next.count() ? 1 : -1;
    // Move towards a jumping measurement in bounded steps, one step per call.
    if (diffSeconds > 3600)
        return *last + std::chrono::milliseconds(direction * 1'800'000);
    if (diffSeconds > 300)
        return *last + std::chrono::milliseconds(direction * 120'000);
    if (diffSeconds > 60)
        return *last + std::chrono::milliseconds(direction * 30'000);
    return next;
}

QString SyncingSyncStatus::formatDuration(std::chrono::milliseconds duration) {
    const long long ms = duration.count();
    const long long hours = ms / 3'600'000;
    const long long minutes = (ms / 60'000) % 60;
    const long long seconds = (ms / 1000) % 60;
    if (hours == 0 && minutes == 0)
        return QStringLiteral("%1s").arg(seconds);
    if (hours == 0)
        return QStringLiteral("%1min %2s").arg(minutes).arg(seconds);
    return QStringLiteral("%1h %2min %3s").arg(hours).arg(minutes).arg(seconds);
}

} // namespace qv
