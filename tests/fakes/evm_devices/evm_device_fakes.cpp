#include "evm_device_fakes.h"

#include "core/qova_exception.h"
#include "qvcommon/bip32.h"
#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"
#include "wallets/evm/utils/evm_address.h"
#include "wallets/evm/utils/rlp.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <QJsonArray>

#include <sstream>

namespace qv::test {

using qvcommon::Bytes;
using Integer = boost::multiprecision::cpp_int;

namespace {

[[noreturn]] void refuse(const QString& why) {
    throw QovaException(QStringLiteral("The device refused: ") + why);
}

Integer integerOf(const Bytes& bytes) {
    Integer out = 0;
    for (std::uint8_t b : bytes)
        out = (out << 8) | b;
    return out;
}

void checkPath(const std::string& path) {
    if (path.rfind("m/44'/60'/", 0) != 0)
        refuse(QStringLiteral("a path outside the Ethereum tree: %1").arg(QString::fromStdString(path)));
}

// The payload a device hashes: 0x02 and the type 2 list, or the EIP-155 list. Gives its chain id.
std::uint64_t chainOfPayload(const Bytes& payload, bool isEip1559) {
    if (payload.empty())
        refuse(QStringLiteral("an empty payload"));
    if (isEip1559 != (payload[0] == 0x02))
        refuse(QStringLiteral("a payload of another transaction type"));
    const std::size_t skip = isEip1559 ? 1 : 0;
    const rlp::Item list = rlp::decode(qvcommon::ByteView(payload.data() + skip, payload.size() - skip));
    if (!list.isList || list.items.size() != 9)
        refuse(QStringLiteral("a payload that is not an unsigned transaction"));
    if (isEip1559)
        return integerOf(list.items[0].bytes).convert_to<std::uint64_t>();
    if (!list.items[7].bytes.empty() || !list.items[8].bytes.empty())
        refuse(QStringLiteral("a legacy payload without the EIP-155 fields"));
    return integerOf(list.items[6].bytes).convert_to<std::uint64_t>();
}

// r ‖ s ‖ parity of the payload's Keccak-256.
Bytes signDigest(const qvcommon::SecureBytes& key, const qvcommon::Hash256& digest) {
    return qvcommon::secp256k1::signRecoverable(qvcommon::ByteView(key.data(), key.size()),
                                                qvcommon::ByteView(digest.data(), digest.size()));
}

std::uint8_t legacyByte(std::uint64_t chainId, std::uint8_t parity) {
    std::uint64_t c = chainId;
    while (c > 0xFFFFFFFFull)
        c >>= 8;
    return static_cast<std::uint8_t>((2 * c + 35 + parity) & 0xFF);
}

Bytes personalSignature(const qvcommon::SecureBytes& key, const Bytes& message) {
    Bytes sig = signDigest(key, qvcommon::personalMessageHash(message));
    sig[64] = static_cast<std::uint8_t>(27 + sig[64]);
    return sig; // r, s, v
}

QString hex0x(const Integer& value) {
    std::ostringstream out;
    out << std::hex << value;
    return QStringLiteral("0x") + QString::fromStdString(out.str());
}

Bytes bytesOfHex(const QString& text, bool withPrefix) {
    if (withPrefix != text.startsWith(QLatin1String("0x")))
        refuse(QStringLiteral("a field written in the other hex form: %1").arg(text));
    return qvcommon::fromHex((withPrefix ? text.mid(2) : text).toStdString());
}

} // namespace

EvmDeviceKeys::EvmDeviceKeys() {
    const qvcommon::SecureBytes seed =
        qvcommon::bip39::toSeed("test test test test test test test test test test test junk", "");
    m_seed.assign(seed.begin(), seed.end());
}

qvcommon::SecureBytes EvmDeviceKeys::keyAt(const std::string& path) const {
    checkPath(path);
    return qvcommon::bip32::ExtendedKey::fromSeed(m_seed).derivePath(path).privateKey();
}

std::string EvmDeviceKeys::addressAt(const std::string& path) const {
    const qvcommon::SecureBytes key = keyAt(path);
    return evmchain::toChecksumAddress(evmchain::addressFromPublicKey(
        qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::ByteView(key.data(), key.size()), false)));
}

// --- Ledger ---------------------------------------------------------------------------------------

QCoro::Task<Bytes> FakeEvmLedger::exchange(Bytes) {
    refuse(QStringLiteral("raw frames are not spoken here"));
    co_return Bytes{};
}

void FakeEvmLedger::installAppMaker() {
    EthereumLedgerApp::setMaker([](std::shared_ptr<LedgerConnection> connection,
                                   std::string path) -> std::shared_ptr<EthereumLedgerApp> {
        auto fake = std::dynamic_pointer_cast<FakeEvmLedger>(connection);
        return fake ? std::make_shared<FakeEthereumLedgerApp>(std::move(path), fake->log) : nullptr;
    });
}

QCoro::Task<EthereumAppConfig> FakeEthereumLedgerApp::getAppConfig() {
    m_log->requests.push_back("getAppConfig");
    co_return EthereumAppConfig{};
}

QCoro::Task<std::vector<std::string>> FakeEthereumLedgerApp::getAccounts(std::string path) {
    m_log->requests.push_back("getAccounts " + path);
    co_return std::vector<std::string>{m_keys.addressAt(path)};
}

QCoro::Task<Bytes> FakeEthereumLedgerApp::signTransaction(Bytes payload) {
    m_log->requests.push_back("signTransaction " + m_path);
    const bool isEip1559 = !payload.empty() && payload[0] == 0x02;
    const std::uint64_t chainId = chainOfPayload(payload, isEip1559);
    const Bytes sig = signDigest(m_keys.keyAt(m_path), qvcommon::keccak256(payload));
    // The app answers v first, and for a legacy transaction only the low byte of 2 × chain id + 35 + parity.
    Bytes out{isEip1559 ? sig[64] : legacyByte(chainId, sig[64])};
    out.insert(out.end(), sig.begin(), sig.begin() + 64);
    co_return out;
}

QCoro::Task<Bytes> FakeEthereumLedgerApp::signMessage(Bytes message) {
    m_log->requests.push_back("signMessage " + m_path);
    const Bytes sig = personalSignature(m_keys.keyAt(m_path), message);
    Bytes out{sig[64]};
    out.insert(out.end(), sig.begin(), sig.begin() + 64);
    co_return out;
}

QCoro::Task<void> FakeEthereumLedgerApp::getAndProvideERC20TokenInformation(int chainId,
                                                                            std::string contract) {
    m_log->requests.push_back("provideERC20 " + std::to_string(chainId) + " " + contract);
    co_return;
}

// --- BitBox02 -------------------------------------------------------------------------------------

QCoro::Task<std::string> FakeEvmBitbox::getBTCXPub(int, std::string) {
    refuse(QStringLiteral("no Bitcoin in these tests"));
    co_return std::string();
}
QCoro::Task<Bytes> FakeEvmBitbox::getMasterFingerprint() {
    refuse(QStringLiteral("no Bitcoin in these tests"));
    co_return Bytes{};
}
QCoro::Task<std::string> FakeEvmBitbox::signBTCPsbt(int, std::string) {
    refuse(QStringLiteral("no Bitcoin in these tests"));
    co_return std::string();
}
QCoro::Task<Bytes> FakeEvmBitbox::signBTCMessage(int, std::string, Bytes) {
    refuse(QStringLiteral("no Bitcoin in these tests"));
    co_return Bytes{};
}

QCoro::Task<std::string> FakeEvmBitbox::getETHAddress(std::string keypath) {
    log->requests.push_back("getETHAddress " + keypath);
    co_return m_keys.addressAt(keypath);
}

QCoro::Task<Bytes> FakeEvmBitbox::signETHMessage(std::string keypath, Bytes message) {
    log->requests.push_back("signETHMessage " + keypath);
    co_return personalSignature(m_keys.keyAt(keypath), message);
}

QCoro::Task<Bytes> FakeEvmBitbox::signETHRLPTransaction(std::uint64_t chainId, std::string keypath,
                                                        std::string payloadHex, bool isEip1559) {
    log->requests.push_back("signETHRLPTransaction " + keypath);
    // The device takes the list alone and puts the type byte back itself.
    Bytes payload = qvcommon::fromHex(payloadHex);
    if (isEip1559)
        payload.insert(payload.begin(), 0x02);
    if (chainOfPayload(payload, isEip1559) != chainId)
        refuse(QStringLiteral("a chain id the payload does not commit to"));
    co_return signDigest(m_keys.keyAt(keypath), qvcommon::keccak256(payload)); // r, s, parity
}

// --- Trezor ---------------------------------------------------------------------------------------

QCoro::Task<std::optional<QJsonValue>> FakeEvmTrezor::request(QString method, QJsonObject params) {
    const std::string path = params.value(QStringLiteral("path")).toString().toStdString();
    log->requests.push_back(method.toStdString() + (path.empty() ? "" : " " + path));
    if (method == QLatin1String("ethereumGetAddress")) {
        QJsonArray answer;
        for (const QJsonValue& entry : params.value(QStringLiteral("bundle")).toArray()) {
            const QString entryPath = entry[QStringLiteral("path")].toString();
            QJsonArray levels;
            for (const QString& level : entryPath.mid(2).split(u'/')) {
                qint64 value = level.chopped(level.endsWith(u'\'') ? 1 : 0).toLongLong();
                if (level.endsWith(u'\''))
                    value += 0x80000000LL;
                levels.append(value);
            }
            answer.append(QJsonObject{{QStringLiteral("address"),
                                       QString::fromStdString(m_keys.addressAt(entryPath.toStdString()))},
                                      {QStringLiteral("path"), levels},
                                      {QStringLiteral("serializedPath"), entryPath}});
        }
        co_return QJsonValue(answer);
    }
    if (method == QLatin1String("ethereumSignMessage")) {
        const Bytes message =
            qvcommon::fromHex(params.value(QStringLiteral("message")).toString().toStdString());
        const Bytes sig = personalSignature(m_keys.keyAt(path), message);
        co_return QJsonValue(
            QJsonObject{{QStringLiteral("address"), QString::fromStdString(m_keys.addressAt(path))},
                        {QStringLiteral("signature"), QString::fromStdString(qvcommon::toHex(sig))}});
    }
    if (method != QLatin1String("ethereumSignTransaction"))
        co_return std::nullopt;
    const QJsonObject tx = params.value(QStringLiteral("transaction")).toObject();
    transactions.push_back(tx);
    const bool isEip1559 = tx.contains(QStringLiteral("maxFeePerGas"));
    const qint64 chainId = tx.value(QStringLiteral("chainId")).toInteger();
    auto field = [&](const char* name) {
        return rlp::encodeString(bytesOfHex(tx.value(QLatin1String(name)).toString(), isEip1559));
    };
    std::vector<Bytes> items;
    Bytes payload;
    if (isEip1559) {
        items = {rlp::encodeInteger(chainId),
                 field("nonce"),
                 field("maxPriorityFeePerGas"),
                 field("maxFeePerGas"),
                 field("gasLimit"),
                 field("to"),
                 field("value"),
                 field("data"),
                 rlp::encodeList({})};
        payload = {0x02};
    } else {
        if (tx.contains(QStringLiteral("maxPriorityFeePerGas")))
            refuse(QStringLiteral("a tip on a legacy transaction"));
        items = {field("nonce"),       field("gasPrice"), field("gasLimit"),           field("to"),
                 field("value"),       field("data"),     rlp::encodeInteger(chainId), rlp::encodeInteger(0),
                 rlp::encodeInteger(0)};
    }
    const Bytes list = rlp::encodeList(items);
    payload.insert(payload.end(), list.begin(), list.end());
    const Bytes sig = signDigest(m_keys.keyAt(path), qvcommon::keccak256(payload));
    const Integer v = isEip1559 ? Integer(sig[64]) : Integer(chainId) * 2 + 35 + sig[64];
    co_return QJsonValue(QJsonObject{
        {QStringLiteral("v"), hex0x(v)},
        {QStringLiteral("r"),
         QString::fromStdString("0x" + qvcommon::toHex(Bytes(sig.begin(), sig.begin() + 32)))},
        {QStringLiteral("s"),
         QString::fromStdString("0x" + qvcommon::toHex(Bytes(sig.begin() + 32, sig.begin() + 64)))}});
}

} // namespace qv::test
