#include "scripted_bitbox.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <stdexcept>

namespace qv::test {

using qvcommon::Bytes;

namespace {

// Version bytes of the extended public keys the services parse: Bitcoin's xpub, Litecoin's Ltub.
constexpr std::uint32_t kBitcoinXpub = 0x0488B21Eu;
constexpr std::uint32_t kLitecoinXpub = 0x019DA462u;

QByteArray asByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

Bytes asBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// r ‖ s ‖ recovery id over a 32-byte hash, with `vOffset` added to the last byte.
Bytes ethSignature(const qvcommon::SecureBytes& key, const qvcommon::Hash256& hash, int vOffset) {
    Bytes signature = qvcommon::secp256k1::signRecoverable(key, hash);
    signature.back() = static_cast<std::uint8_t>(signature.back() + vOffset);
    return signature;
}

} // namespace

std::vector<std::uint32_t> levelsOfKeyPath(const QString& hex) {
    const Bytes bytes = qvcommon::fromHex(hex.toStdString());
    if (bytes.size() % 4 != 0)
        throw std::invalid_argument("a key path is whole levels of four bytes");
    std::vector<std::uint32_t> levels;
    for (std::size_t i = 0; i < bytes.size(); i += 4)
        levels.push_back(std::uint32_t(bytes[i]) << 24 | std::uint32_t(bytes[i + 1]) << 16 |
                         std::uint32_t(bytes[i + 2]) << 8 | bytes[i + 3]);
    return levels;
}

ScriptedBitbox::ScriptedBitbox(channels::BinaryMessenger& messenger, qvcommon::ByteView seed)
    : m_channel(QStringLiteral("bitbox_usb"), &messenger), m_master(qvcommon::bip32::ExtendedKey::fromSeed(seed)) {
    m_channel.setMethodCallHandler(
        [this](const channels::MethodCall& call, channels::MethodResult result) { answer(call, std::move(result)); });
}

ScriptedBitbox::~ScriptedBitbox() {
    m_channel.setMethodCallHandler({});
}

qvcommon::bip32::ExtendedKey ScriptedBitbox::keyAt(const std::vector<std::uint32_t>& path) const {
    return m_master.derivePath(std::span<const std::uint32_t>(path));
}

std::string ScriptedBitbox::ethAddressAt(const std::vector<std::uint32_t>& path) const {
    const Bytes uncompressed = qvcommon::secp256k1::serializePublicKey(keyAt(path).publicKey(), false);
    const qvcommon::Hash256 hash =
        qvcommon::keccak256(qvcommon::ByteView(uncompressed.data() + 1, uncompressed.size() - 1));
    return "0x" + qvcommon::toHex(qvcommon::ByteView(hash.data() + 12, 20));
}

void ScriptedBitbox::answer(const channels::MethodCall& call, channels::MethodResult result) {
    calls.push_back(call);
    if (const auto error = errors.find(call.method); error != errors.end()) {
        result.error(error->second.first, error->second.second);
        return;
    }
    if (const auto scripted = replies.find(call.method); scripted != replies.end()) {
        result.success(scripted->second);
        return;
    }
    if (call.method == QLatin1String("signBTCPsbt") && !psbtSigner) {
        result.notImplemented();
        return;
    }
    try {
        result.success(deviceAnswer(call));
    } catch (const std::exception& e) {
        result.error(QStringLiteral("device"), QString::fromUtf8(e.what()));
    }
}

QVariant ScriptedBitbox::deviceAnswer(const channels::MethodCall& call) {
    const QVariantMap args = call.arguments.toMap();
    const QString& method = call.method;
    if (method == QLatin1String("getDevices"))
        return devices;
    if (method == QLatin1String("requestPermission") || method == QLatin1String("open") ||
        method == QLatin1String("initBitBox") || method == QLatin1String("channelHashVerify"))
        return true;
    if (method == QLatin1String("getMasterFingerprint")) {
        const std::uint32_t fingerprint = m_master.fingerprint();
        return asByteArray(Bytes{std::uint8_t(fingerprint >> 24), std::uint8_t(fingerprint >> 16),
                                 std::uint8_t(fingerprint >> 8), std::uint8_t(fingerprint)});
    }
    const std::vector<std::uint32_t> path = levelsOfKeyPath(args.value(QStringLiteral("keypath")).toString());
    // Like the device, Ethereum keys only at m/44'/60'/0'/0/i: its accounts are address indexes.
    if (method.contains(QLatin1String("ETH")) &&
        (path.size() != 5 || path[0] != 0x8000002Cu || path[1] != 0x8000003Cu || path[2] != 0x80000000u ||
         path[3] != 0 || path[4] >= 0x80000000u))
        throw std::runtime_error("invalid keypath for an Ethereum account");
    if (method == QLatin1String("getBTCXPub")) {
        const int coin = args.value(QStringLiteral("coinType")).toInt();
        return QString::fromStdString(keyAt(path).neutered().toXpub(coin == 2 ? kLitecoinXpub : kBitcoinXpub));
    }
    if (method == QLatin1String("signBTCPsbt"))
        return psbtSigner(args.value(QStringLiteral("coinType")).toInt(), args.value(QStringLiteral("psbt")).toString());
    if (method == QLatin1String("getETHAddress"))
        return QString::fromStdString(ethAddressAt(path));
    if (method == QLatin1String("signETHMessage")) {
        const Bytes message = asBytes(args.value(QStringLiteral("message")).toByteArray());
        const std::string prefix = "\x19" "Ethereum Signed Message:\n" + std::to_string(message.size());
        Bytes data(prefix.begin(), prefix.end());
        data.insert(data.end(), message.begin(), message.end());
        return asByteArray(ethSignature(keyAt(path).privateKey(), qvcommon::keccak256(data), 27));
    }
    if (method == QLatin1String("signETHRLPTransaction")) {
        // A type 2 transaction comes without its type byte; the device signs the typed payload.
        Bytes payload = qvcommon::fromHex(args.value(QStringLiteral("txData")).toString().toStdString());
        if (args.value(QStringLiteral("isEIP1559")).toBool())
            payload.insert(payload.begin(), 0x02);
        return asByteArray(ethSignature(keyAt(path).privateKey(), qvcommon::keccak256(payload), 0));
    }
    throw std::runtime_error("unknown method " + method.toStdString());
}

} // namespace qv::test
