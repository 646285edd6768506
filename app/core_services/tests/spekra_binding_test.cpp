// The silent-payment scan binding: the real library through it, and, with stand-in exports and a
// counting allocator, the records it lays out, the server data it refuses to pass on, and that
// every block and the result text are released exactly once.
#include "core_services/native/spekra_binding.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace qv {
namespace {

QString libDir() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin");
}

// A published case: one output without a label, one under label 1, two under label 1337.
const char* const kScanKey = "0f694e068028a717f8af6b9411f9a133dd3565258714cc226594b34db90c1f2c";
const char* const kSpendKey = "9d6ad855ce3417ef84e836892e5a56392bfba05fa5d97ccea30e266f540e08b3";
const char* const kTweak = "0314bec14463d6c0181083d607fecfba67bb83f95915f6f247975ec566d5642ee8";
const char* const kOutputs[] = {"006a02c308ccdbf3ac49f0638f6de128f875db5a213095cf112b3b77722472ae",
                                "39f42624d5c32a77fda80ff0acee269afec601d3791803e80252ae04e4ffcf4c",
                                "ae1a780c04237bd577283c3ddb2e499767c3214160d5a6b0767e6b8c278bd701",
                                "ca64abe1e0f737823fb9a94f597eed418fb2df77b1317e26b881a14bb594faaa"};
const char* const kExpected =
    R"({"3fa0fd88a6f5418e72ed7430b6c98f3a5f476a8835b8a3f551a8e1f857c55a17":{)"
    R"("ae1a780c04237bd577283c3ddb2e499767c3214160d5a6b0767e6b8c278bd701":"bf709f98d4418f8a67e738154ae48818dad44689cd37fbc070891a396dd1c633",)"
    R"("ca64abe1e0f737823fb9a94f597eed418fb2df77b1317e26b881a14bb594faaa":"736f05e4e3072c3b8656bedef2e9bf54cbcaa2b6fe5320d3e86f5b96874dda71"},)"
    R"("6991cb5ce09ab332d7067838bd183f4da1e9b633743f8616a03fb6cdd8956825":{)"
    R"("39f42624d5c32a77fda80ff0acee269afec601d3791803e80252ae04e4ffcf4c":"43100f89f1a6bf10081c92b473ffc57ceac7dbed600b6aba9bb3976f17dbb914"},)"
    R"("None":{"006a02c308ccdbf3ac49f0638f6de128f875db5a213095cf112b3b77722472ae":"4e3352fbe0505c25e718d96007c259ef08db34f8c844e4ff742d9855ff03805a"}})";

Receiver receiver(QList<int> labels = {1, 1337}) {
    const auto spend = qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::fromHex(kSpendKey));
    return Receiver{kScanKey, QString::fromStdString(qvcommon::toHex(spend)), false, labels,
                    static_cast<int>(labels.size())};
}

QList<QStringList> outputs() {
    QList<QStringList> out;
    for (const char* o : kOutputs)
        out.append(QStringList{o, "ignored"});
    return out;
}

QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(SpekraBinding, RealLibraryFindsThePublishedOutputs) {
    const SpekraBinding binding(libDir());
    EXPECT_EQ(binding.scanOutputs(outputs(), kTweak, receiver()), parse(kExpected));
    EXPECT_EQ(binding.scanOutputs({}, kTweak, receiver()), QJsonObject());
    // Without its labels the receiver finds no labelled output.
    const QJsonObject plain = binding.scanOutputs(outputs(), kTweak, receiver({}));
    for (const QString& group : plain.keys())
        EXPECT_EQ(group, "None");
}

TEST(SpekraBinding, ReceiverJsonKeepsItsKeys) {
    const Receiver r = receiver();
    const QJsonObject json = r.toJson();
    EXPECT_EQ(json.keys(), QStringList({"BSpend", "bScan", "isTestnet", "labels", "labelsLen"}));
    EXPECT_EQ(Receiver::fromJson(json), r);
}

// Stand-in exports and allocator that record what is handed out and given back.
struct Recorder {
    static inline std::map<void*, int> blocks; // block → order of allocation
    static inline std::set<void*> live;
    static inline int allocations = 0;
    static inline std::vector<void*> released;
    static inline int strayReleases = 0, textFrees = 0, calls = 0;
    static inline const char* answer = "{}";
    static inline bool answerNull = false;
    // What the library saw.
    static inline std::uint64_t nOutputs = 0, labelsLen = 0;
    static inline std::vector<std::string> keys;
    static inline std::vector<std::uint32_t> labels;
    static inline std::string tweak, scan, spend;
    static inline int testnet = -1;
    static inline bool labelsPointerSet = false, outputsPointerSet = false;

    static void reset() {
        blocks.clear();
        live.clear();
        allocations = 0;
        released.clear();
        strayReleases = textFrees = calls = 0;
        answer = "{}";
        answerNull = false;
        keys.clear();
        labels.clear();
    }
    static void* allocate(std::size_t count, std::size_t size) {
        void* p = std::calloc(count, size);
        blocks[p] = allocations++;
        live.insert(p);
        return p;
    }
    static void release(void* p) {
        if (live.erase(p) == 0) {
            ++strayReleases; // released twice, or never handed out
            return;
        }
        released.push_back(p);
        std::free(p);
    }
    static std::string bytes(const void* p, std::size_t n) {
        return qvcommon::toHex(qvcommon::ByteView(static_cast<const std::uint8_t*>(p), n));
    }
    template <class T> static T at(const void* record, std::size_t offset) {
        T value;
        std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
        return value;
    }
    // Reads the records by their published offsets, not through the binding's own structs.
    static char* scanOutputs(const void* params) {
        ++calls;
        const auto* outputArray = at<void**>(params, 0);
        nOutputs = at<std::uint64_t>(params, 8);
        tweak = bytes(at<const void*>(params, 16), 33);
        const void* r = at<const void*>(params, 24);
        outputsPointerSet = outputArray != nullptr;
        for (std::uint64_t i = 0; i < nOutputs; ++i)
            keys.push_back(bytes(at<const void*>(outputArray[i], 0), 32));
        scan = bytes(at<const void*>(r, 0), 32);
        spend = bytes(at<const void*>(r, 8), 33);
        testnet = at<std::uint8_t>(r, 16);
        const auto* labelArray = at<const std::uint32_t*>(r, 24);
        labelsLen = at<std::uint64_t>(r, 32);
        labelsPointerSet = labelArray != nullptr;
        labels.assign(labelArray, labelArray + labelsLen);
        if (answerNull)
            return nullptr;
        char* text = strdup(answer);
        blocks[text] = -1;
        live.insert(text);
        return text;
    }
    static void freePointer(char* text) {
        ++textFrees;
        release(text);
    }
};

SpekraBinding recordingBinding() {
    Recorder::reset();
    return SpekraBinding(SpekraFunctions{&Recorder::scanOutputs, &Recorder::freePointer, &Recorder::allocate,
                                         &Recorder::release});
}

void expectAllReleasedOnce() {
    EXPECT_EQ(Recorder::strayReleases, 0);
    EXPECT_TRUE(Recorder::live.empty());
}

TEST(SpekraBinding, LaysOutTheRecordsAndReleasesInOrder) {
    const SpekraBinding binding = recordingBinding();
    Recorder::answer = kExpected;
    Receiver r = receiver();
    r.isTestnet = true;
    EXPECT_EQ(binding.scanOutputs(outputs(), kTweak, r), parse(kExpected));
    EXPECT_EQ(Recorder::nOutputs, 4u);
    EXPECT_EQ(Recorder::keys, std::vector<std::string>(std::begin(kOutputs), std::end(kOutputs)));
    EXPECT_EQ(Recorder::tweak, kTweak);
    EXPECT_EQ(Recorder::scan, kScanKey);
    EXPECT_EQ(QString::fromStdString(Recorder::spend), r.BSpend);
    EXPECT_EQ(Recorder::testnet, 1);
    EXPECT_EQ(Recorder::labels, (std::vector<std::uint32_t>{1, 1337}));
    EXPECT_EQ(Recorder::textFrees, 1);
    expectAllReleasedOnce();
    // Allocation order: outputs array 0, (key, record) 1..8, receiver record 9, its scan key 10,
    // spend key 11, labels 12, tweak 13, parameters 14; the result text (-1) is the library's.
    std::vector<int> order;
    for (void* p : Recorder::released)
        order.push_back(Recorder::blocks[p]);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 9, 0, 13, 14, -1}));
}

TEST(SpekraBinding, EmptyOutputsAndNoLabelsStillPassRealArrays) {
    const SpekraBinding binding = recordingBinding();
    EXPECT_EQ(binding.scanOutputs({}, kTweak, receiver({})), QJsonObject());
    EXPECT_EQ(Recorder::nOutputs, 0u);
    EXPECT_EQ(Recorder::labelsLen, 0u);
    EXPECT_TRUE(Recorder::outputsPointerSet);
    EXPECT_TRUE(Recorder::labelsPointerSet);
    expectAllReleasedOnce();
}

TEST(SpekraBinding, HostileServerDataNeverReachesTheLibrary) {
    const SpekraBinding binding = recordingBinding();
    // Keys of the wrong length or no hex are left out; the library reads only 32-byte keys.
    QList<QStringList> mixed = outputs();
    mixed.prepend(QStringList{"00"});
    mixed.prepend(QStringList{QString(kOutputs[0]) + "ff"});
    mixed.prepend(QStringList{QString(64, 'z')});
    mixed.prepend(QStringList{});
    binding.scanOutputs(mixed, kTweak, receiver());
    EXPECT_EQ(Recorder::nOutputs, 4u);
    expectAllReleasedOnce();

    // A tweak that is not 33 bytes skips the transaction without calling the library.
    for (const QString& tweak :
         {QString(), QString("02"), QString(kTweak) + "00", QString(kTweak).left(64)}) {
        EXPECT_EQ(binding.scanOutputs(outputs(), tweak, receiver()), QJsonObject()) << tweak.toStdString();
    }
    EXPECT_EQ(Recorder::calls, 1);
    expectAllReleasedOnce();
}

TEST(SpekraBinding, BadReceiverKeysAndBadResultsAreErrors) {
    const SpekraBinding binding = recordingBinding();
    Receiver shortScan = receiver();
    shortScan.bScan.chop(2);
    Receiver xOnlySpend = receiver();
    xOnlySpend.BSpend = xOnlySpend.BSpend.mid(2);
    EXPECT_THROW(binding.scanOutputs(outputs(), kTweak, shortScan), SilentPaymentScanError);
    EXPECT_THROW(binding.scanOutputs(outputs(), kTweak, xOnlySpend), SilentPaymentScanError);
    EXPECT_EQ(Recorder::calls, 0);
    EXPECT_TRUE(Recorder::blocks.empty());

    // The library's null (it could not answer) is an error, never dereferenced.
    Recorder::answerNull = true;
    EXPECT_THROW(binding.scanOutputs(outputs(), kTweak, receiver()), SilentPaymentScanError);
    EXPECT_EQ(Recorder::textFrees, 0);
    expectAllReleasedOnce();

    // A result that is not an object is an error after it has been released.
    Recorder::answerNull = false;
    Recorder::answer = "[1,2]";
    EXPECT_THROW(binding.scanOutputs(outputs(), kTweak, receiver()), SilentPaymentScanError);
    EXPECT_EQ(Recorder::textFrees, 1);
    expectAllReleasedOnce();
}

} // namespace
} // namespace qv
