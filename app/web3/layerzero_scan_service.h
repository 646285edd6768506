#pragma once
// What the LayerZero scan API says of the cross-chain message a source transaction created. Every field
// of an answer is optional; a value of another JSON type than its field's makes the whole answer
// unreadable, and every failure is no status, so that the bridge simply asks again at its next check.

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>

namespace qv {

struct LayerZeroTransaction {
    std::optional<QString> blockNumber; // a JSON integer is kept as its decimal text
    std::optional<QString> txHash;
    std::optional<QString> blockHash;
    std::optional<qint64> blockTimestamp;
    std::optional<QString> from;
    bool operator==(const LayerZeroTransaction&) const = default;
};

struct LayerZeroStatus {
    std::optional<QString> name;
    std::optional<QString> message;
    bool operator==(const LayerZeroStatus&) const = default;
};

struct LayerZeroSource {
    std::optional<QString> status;
    std::optional<LayerZeroTransaction> tx;
    bool operator==(const LayerZeroSource&) const = default;
};

struct LayerZeroNativeDrop {
    std::optional<QString> status;
    bool operator==(const LayerZeroNativeDrop&) const = default;
};

struct LayerZeroLzCompose {
    std::optional<QString> status;
    bool operator==(const LayerZeroLzCompose&) const = default;
};

struct LayerZeroDestination {
    std::optional<QString> status;
    std::optional<LayerZeroTransaction> tx;
    std::optional<LayerZeroNativeDrop> nativeDrop;
    std::optional<LayerZeroLzCompose> lzCompose;
    bool operator==(const LayerZeroDestination&) const = default;
};

struct LayerZeroDvnStatus {
    std::optional<QString> status;
    std::optional<QString> txHash;
    std::optional<QString> blockHash;
    std::optional<qint64> blockNumber; // only a JSON integer here
    std::optional<qint64> blockTimestamp;
    bool operator==(const LayerZeroDvnStatus&) const = default;
};

struct LayerZeroDvn {
    std::optional<std::map<QString, LayerZeroDvnStatus>> dvns;
    std::optional<QString> status;
    bool operator==(const LayerZeroDvn&) const = default;
};

struct LayerZeroSealer {
    std::optional<QString> status;
    std::optional<LayerZeroTransaction> tx;
    bool operator==(const LayerZeroSealer&) const = default;
};

struct LayerZeroVerification {
    std::optional<LayerZeroDvn> dvn;
    std::optional<LayerZeroSealer> sealer;
    bool operator==(const LayerZeroVerification&) const = default;
};

struct LayerZeroMessageStatus {
    std::optional<QString> guid;
    std::optional<LayerZeroStatus> status;
    std::optional<LayerZeroSource> source;
    std::optional<LayerZeroDestination> destination;
    std::optional<LayerZeroVerification> verification;

    // Exact, case-sensitive comparisons: "DELIVERED" by name, or "DELIVERED"/"SUCCEEDED" at the
    // destination.
    bool isDelivered() const;
    // "FAILED" by name or at the destination.
    bool isFailed() const;

    // The message object of an answer; throws LayerZeroFormatError for a value of the wrong type.
    static LayerZeroMessageStatus fromJson(const QJsonValue& message);

    bool operator==(const LayerZeroMessageStatus&) const = default;
};

struct LayerZeroFormatError {
    QString what;
};

// The scan API's base address, ending in "/v1"; a build setting, replaced by tests with a loopback one.
struct LayerZeroScanEndpoints {
    QString baseUrl;

    // This build's record, unless a test replaced it.
    static const LayerZeroScanEndpoints& current();
    // For tests: the record in force until the next call.
    static void replace(LayerZeroScanEndpoints endpoints);
};

class LayerZeroScanService {
public:
    // The first message the source transaction created, or none: not 200, a body that is not JSON, no
    // message, a message of the wrong shape, a network failure. Never throws.
    static QCoro::Task<std::optional<LayerZeroMessageStatus>> getMessageStatus(QString sourceTxHash);
    // The message chosen from a 200 body: the first of an array, of "data" when it is an array, or the
    // object itself; none for anything else. Never throws.
    static std::optional<LayerZeroMessageStatus> parseAnswer(const QByteArray& body);
};

} // namespace qv
