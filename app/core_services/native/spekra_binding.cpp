#include "core_services/native/spekra_binding.h"

#include "core_services/print_v.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// The library's records, by offset.
struct OutputRecord {
    const std::uint8_t* pubkey;
    std::uint64_t unused;
};
struct ReceiverRecord {
    std::uint8_t* bScan;
    std::uint8_t* bSpend;
    std::uint8_t isTestnet;
    std::uint32_t* labels;
    std::uint64_t labelsLen;
};
struct ParamRecord {
    OutputRecord** outputs;
    std::uint64_t nOutputs;
    std::uint8_t* tweak;
    ReceiverRecord* receiver;
};
static_assert(sizeof(void*) == 8);
static_assert(sizeof(OutputRecord) == 16 && offsetof(OutputRecord, pubkey) == 0);
static_assert(sizeof(ReceiverRecord) == 40 && offsetof(ReceiverRecord, bSpend) == 8 &&
              offsetof(ReceiverRecord, isTestnet) == 16 && offsetof(ReceiverRecord, labels) == 24 &&
              offsetof(ReceiverRecord, labelsLen) == 32);
static_assert(sizeof(ParamRecord) == 32 && offsetof(ParamRecord, nOutputs) == 8 &&
              offsetof(ParamRecord, tweak) == 16 && offsetof(ParamRecord, receiver) == 24);

constexpr int kOutputKeySize = 32;
constexpr int kTweakSize = 33;
constexpr int kScanKeySize = 32;
constexpr int kSpendKeySize = 33;

// Hex that decodes to exactly `size` bytes, or nothing.
QByteArray decodeExactly(const QString& hex, int size) {
    const QByteArray latin = hex.toLatin1();
    const auto decoded = QByteArray::fromHex(latin);
    if (latin.size() != size * 2 || decoded.size() != size || decoded.toHex() != latin.toLower())
        return {};
    return decoded;
}

// Every block of one call, released in the order the library's users expect, each exactly once.
class NativeCall {
public:
    explicit NativeCall(const SpekraFunctions& fn) : m_fn(fn) {}
    ~NativeCall() {
        for (void* p : m_blocks)
            m_fn.release(p);
    }
    NativeCall(const NativeCall&) = delete;
    NativeCall& operator=(const NativeCall&) = delete;

    template <class T> T* make(std::size_t count = 1) {
        // calloc(0) may give null; an empty array is still a real pointer.
        void* p = m_fn.allocate(count == 0 ? 1 : count, sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        m_blocks.push_back(p);
        return static_cast<T*>(p);
    }
    std::uint8_t* copy(const QByteArray& bytes) {
        auto* p = make<std::uint8_t>(static_cast<std::size_t>(bytes.size()));
        std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        return p;
    }
    // The blocks are released in the order they were made; `order` lists them as they must go.
    void setReleaseOrder(std::vector<void*> order) { m_blocks = std::move(order); }

private:
    const SpekraFunctions& m_fn;
    std::vector<void*> m_blocks;
};

} // namespace

QJsonObject Receiver::toJson() const {
    QJsonArray labelArray;
    for (int l : labels)
        labelArray.append(l);
    return QJsonObject{{"bScan", bScan},
                       {"BSpend", BSpend},
                       {"isTestnet", isTestnet},
                       {"labels", labelArray},
                       {"labelsLen", labelsLen}};
}

Receiver Receiver::fromJson(const QJsonObject& json) {
    Receiver r;
    r.bScan = json.value("bScan").toString();
    r.BSpend = json.value("BSpend").toString();
    r.isTestnet = json.value("isTestnet").toBool();
    for (const auto& v : json.value("labels").toArray())
        r.labels.append(v.toInt());
    r.labelsLen = json.value("labelsLen").toInt(static_cast<int>(r.labels.size()));
    return r;
}

SpekraBinding::SpekraBinding(const QString& directory) {
    const NativeLibrary library = NativeLibrary::open(QString::fromLatin1(kLibraryName), directory);
    m_fn.apiScanOutputs = library.resolve<SpekraFunctions::ScanOutputs>("api_scan_outputs");
    m_fn.freePointer = library.resolve<SpekraFunctions::FreePointer>("free_pointer");
    m_fn.allocate = &std::calloc;
    m_fn.release = &std::free;
}

QJsonObject SpekraBinding::scanOutputs(const QList<QStringList>& outputs, const QString& tweak,
                                       const Receiver& receiver) const {
    const QByteArray scanKey = decodeExactly(receiver.bScan, kScanKeySize);
    const QByteArray spendKey = decodeExactly(receiver.BSpend, kSpendKeySize);
    if (scanKey.isEmpty() || spendKey.isEmpty())
        throw SilentPaymentScanError("silent-payment receiver keys must be a 32-byte scan key and a 33-byte "
                                     "compressed spend key");
    const QByteArray tweakBytes = decodeExactly(tweak, kTweakSize);
    if (tweakBytes.isEmpty()) {
        printV(QStringLiteral("[Scanning] skipping a transaction whose tweak is not %1 bytes: %2")
                   .arg(kTweakSize)
                   .arg(tweak.left(80)));
        return {};
    }
    std::vector<QByteArray> keys;
    for (const QStringList& output : outputs) {
        const QByteArray key =
            output.isEmpty() ? QByteArray() : decodeExactly(output.first(), kOutputKeySize);
        if (!key.isEmpty())
            keys.push_back(key);
    }

    char* text = nullptr;
    {
        NativeCall call(m_fn);
        auto** outputArray = call.make<OutputRecord*>(keys.size());
        std::vector<void*> outputBlocks;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::uint8_t* key = call.copy(keys[i]);
            auto* record = call.make<OutputRecord>();
            record->pubkey = key;
            outputArray[i] = record;
            outputBlocks.insert(outputBlocks.end(), {key, record});
        }
        auto* r = call.make<ReceiverRecord>();
        r->bScan = call.copy(scanKey);
        r->bSpend = call.copy(spendKey);
        r->labels = call.make<std::uint32_t>(static_cast<std::size_t>(receiver.labels.size()));
        for (qsizetype i = 0; i < receiver.labels.size(); ++i)
            r->labels[i] = static_cast<std::uint32_t>(receiver.labels[i]);
        r->labelsLen = static_cast<std::uint64_t>(receiver.labels.size());
        r->isTestnet = receiver.isTestnet ? 1 : 0;
        std::uint8_t* tweakBuffer = call.copy(tweakBytes);
        auto* params = call.make<ParamRecord>();
        *params = ParamRecord{outputArray, keys.size(), tweakBuffer, r};

        // Outputs (key, record), the receiver's keys, labels and record, the array, tweak, params.
        std::vector<void*> order = std::move(outputBlocks);
        order.insert(order.end(), {r->bScan, r->bSpend, r->labels, r, outputArray, tweakBuffer, params});
        call.setReleaseOrder(std::move(order));

        text = m_fn.apiScanOutputs(params);
    }
    if (text == nullptr)
        throw SilentPaymentScanError("the silent-payment scanner gave no result for this receiver");
    const QByteArray json(text);
    m_fn.freePointer(text);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw SilentPaymentScanError("the silent-payment scanner's result is not a JSON object");
    return doc.object();
}

} // namespace qv
