#include "hardware_fakes.h"

#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"
#include "wallets/bitcoin/hardware/hardware_support.h"
#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"

#include "psbt/bip_path.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"
#include "run_task.h"

#include <QByteArray>

namespace qv::test {

using qvcommon::Bytes;

namespace {

std::string pathText(const std::vector<std::uint32_t>& levels) {
    return qvcommon::BIPPath(levels).toString();
}

} // namespace

std::string SoftwareKeys::firstAddress(const std::string& accountPath, const std::string& hrp) const {
    return qvcommon::segwitAddressEncode(
        hrp, 0, qvcommon::hash160(root.derivePath(accountPath + "/0/0").publicKey()));
}

std::vector<SoftwareSignature> SoftwareKeys::signPsbt(const qvcommon::PsbtV2& psbt) const {
    const btc::Transaction tx = btc::Transaction::parse(qvcommon::extractUnsignedTX(psbt));
    btc::SignatureHasher hasher(tx);
    std::vector<SoftwareSignature> out;
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        for (const Bytes& pubkey : psbt.getInputKeyDatas(i, qvcommon::PSBTIn::bip32Derivation)) {
            const auto derivation = *psbt.getInputBip32Derivation(i, pubkey);
            if (derivation.fingerprint != fingerprint())
                continue;
            const auto key = root.derivePath(pathText(derivation.path));
            if (key.publicKey() != pubkey)
                throw QovaException(QStringLiteral("Derivation does not match its key"));
            const auto utxo = psbt.getInputWitnessUtxo(i);
            if (!utxo || utxo->script != btc::p2wpkhScriptOfKey(pubkey))
                throw QovaException(QStringLiteral("Only native segwit inputs are signed here"));
            const auto hash =
                hasher.witnessV0(i, btc::p2pkhScriptOfKey(pubkey),
                                 static_cast<std::uint64_t>(qvcommon::readUint64LE(utxo->amount)), 1);
            Bytes sig = qvcommon::secp256k1::signDer(key.privateKey(), hash);
            sig.push_back(0x01);
            out.push_back({i, pubkey, sig});
        }
    }
    return out;
}

// --- Ledger ---------------------------------------------------------------------------------------

FakeBitcoinLedger::FakeBitcoinLedger()
    : device(backend.addDevice({"usb-1", "Nano S Plus", LedgerConnectionType::usb})),
      bitcoin(std::make_shared<FakeBitcoinApp>(keys.root)) {
    device->installApp("Bitcoin", bitcoin);
    device->openApp("Bitcoin");
    auto usb = backend.createUsb();
    app = std::make_shared<ledger_bitcoin::BitcoinLedgerApp>(runTask(usb->connect(device->record())));
}

int FakeBitcoinLedger::fingerprintRequests() const {
    int n = 0;
    for (const auto& e : device->exchanges())
        n += e.apdu.size() >= 2 && e.apdu[0] == 0xE1 && e.apdu[1] == 0x05;
    return n;
}

std::vector<std::string> FakeBitcoinLedger::messagePaths() const {
    std::vector<std::string> out;
    for (const auto& e : device->exchanges()) {
        if (e.apdu.size() < 6 || e.apdu[0] != 0xE1 || e.apdu[1] != 0x10)
            continue;
        std::vector<std::uint32_t> levels;
        for (std::size_t k = 0; k < e.apdu[5] && 6 + 4 * k + 4 <= e.apdu.size(); ++k) {
            const std::uint8_t* p = e.apdu.data() + 6 + 4 * k;
            levels.push_back(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                             std::uint32_t{p[2]} << 8 | p[3]);
        }
        out.push_back(pathText(levels));
    }
    return out;
}

QCoro::Task<LedgerAppConfig> FakeLitecoinLedgerApp::getAppConfig() {
    ++configRequests;
    co_return LedgerAppConfig{"2.1.0"};
}

QCoro::Task<std::string> FakeLitecoinLedgerApp::getXPubKey(std::string path, std::uint32_t xpubVersion) {
    versions.push_back(xpubVersion);
    co_return keys.xpub(path, xpubVersion);
}

QCoro::Task<std::string> FakeLitecoinLedgerApp::createTransaction(
    std::vector<std::string> additionals, std::optional<std::string> changePath,
    std::vector<LedgerTransactionInput> inputs, std::vector<LedgerTransactionOutput> outputs) {
    calls.push_back({additionals, changePath, inputs, outputs});
    co_return std::string("0200signed");
}

// --- Trezor ---------------------------------------------------------------------------------------

QCoro::Task<TrezorPublicKey> FakeTrezorBitcoin::getPublicKey(std::string path, bool ignoreXpubMagic) {
    publicKeyRequests.emplace_back(path, ignoreXpubMagic);
    co_return TrezorPublicKey{keys.xpub(path), keys.root.fingerprint()};
}

QCoro::Task<Bytes> FakeTrezorBitcoin::signMessage(std::string path, Bytes message) {
    messagePaths.push_back(path);
    co_return qvcommon::secp256k1::signCompact(keys.root.derivePath(path).privateKey(),
                                               qvcommon::sha256(message));
}

QCoro::Task<Bytes> FakeTrezorBitcoin::signTransaction(std::vector<TrezorTxInput> inputs,
                                                      std::uint32_t lockTime,
                                                      std::vector<TrezorTxOutput> outputs,
                                                      std::map<std::string, TrezorPrevTx> prevTxs,
                                                      std::uint32_t version) {
    // The device needs every previous transaction it is told of, and a key of its own for each input.
    for (const TrezorTxInput& in : inputs) {
        if (!prevTxs.contains(qvcommon::toHex(in.prevHash)))
            throw QovaException(QStringLiteral("Trezor: previous transaction not given"));
        keys.root.derivePath(pathText(in.addressN));
    }
    calls.push_back({inputs, lockTime, outputs, prevTxs, version});
    co_return Bytes{0x02, 0x00};
}

QCoro::Task<std::optional<QJsonValue>> FakeTrezorConnect::request(QString method, QJsonObject params) {
    requests.emplace_back(method, params);
    co_return answer(method, params);
}

// --- BitBox ---------------------------------------------------------------------------------------

QCoro::Task<std::string> FakeBitbox::getBTCXPub(int coin, std::string keypath) {
    coins.push_back(coin);
    co_return keys.xpub(keypath, coin == 2 ? btc::kLitecoinXpubVersion : qvcommon::bip32::kXpubVersion);
}

QCoro::Task<Bytes> FakeBitbox::getMasterFingerprint() {
    co_return fingerprintAnswer.value_or(keys.fingerprint());
}

QCoro::Task<std::string> FakeBitbox::signBTCPsbt(int coin, std::string psbtBase64) {
    coins.push_back(coin);
    receivedPsbts.push_back(psbtBase64);
    // The device reads version 0 only.
    qvcommon::PsbtV2 psbt = btc::psbtV0FromBase64(QString::fromStdString(psbtBase64));
    for (const SoftwareSignature& s : keys.signPsbt(psbt))
        psbt.setInputPartialSig(s.inputIndex, s.pubkey, s.signature);
    co_return btc::toBase64(qvcommon::asPsbtV0(psbt)).toStdString();
}

QCoro::Task<Bytes> FakeBitbox::signBTCMessage(int coin, std::string keypath, Bytes message) {
    coins.push_back(coin);
    messagePaths.push_back(keypath);
    co_return qvcommon::secp256k1::signCompact(keys.root.derivePath(keypath).privateKey(),
                                               qvcommon::sha256(message));
}

QCoro::Task<std::string> FakeBitbox::getETHAddress(std::string) {
    throw QovaException(QStringLiteral("A Bitcoin service asked the BitBox for Ethereum"));
    co_return std::string();
}

QCoro::Task<Bytes> FakeBitbox::signETHMessage(std::string, Bytes) {
    throw QovaException(QStringLiteral("A Bitcoin service asked the BitBox for Ethereum"));
    co_return Bytes{};
}

QCoro::Task<Bytes> FakeBitbox::signETHRLPTransaction(std::uint64_t, std::string, std::string, bool) {
    throw QovaException(QStringLiteral("A Bitcoin service asked the BitBox for Ethereum"));
    co_return Bytes{};
}

} // namespace qv::test
