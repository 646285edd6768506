#pragma once
// A fake Ledger running the Bitcoin app on a test seed, connected over the fake transport, and PSBTs
// that spend that seed's native segwit and taproot keys.

#include "hardware/ledger_bitcoin/bitcoin_ledger_app.h"

#include "ledger/bitcoin/fake_bitcoin_app.h"
#include "ledger/fake_ledger.h"
#include "run_task.h"

#include "psbt/bip_path.h"
#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

namespace qv::ledger_bitcoin::testing {

inline qvcommon::bip32::ExtendedKey testRoot() {
    return qvcommon::bip32::ExtendedKey::fromSeed(
        qvcommon::fromHex("fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a87"
                          "84817e7b7875726f6c696663605d5a5754514e4b484542"));
}

struct LedgerBench {
    test::FakeLedgerBackend backend;
    std::shared_ptr<test::FakeLedgerDevice> device =
        backend.addDevice({"usb-1", "Nano S Plus", LedgerConnectionType::usb});
    std::shared_ptr<test::FakeBitcoinApp> bitcoin = std::make_shared<test::FakeBitcoinApp>(testRoot());
    std::unique_ptr<LedgerInterface> usb = backend.createUsb();
    std::shared_ptr<LedgerConnection> connection;
    BitcoinLedgerApp app{nullptr};

    LedgerBench() {
        device->installApp("Bitcoin", bitcoin);
        device->openApp("Bitcoin");
        connection = test::runTask(usb->connect(device->record()));
        app.connection = connection;
    }
};

inline qvcommon::Bytes le32(std::uint32_t v) {
    return qvcommon::toUint32LE(v);
}

// The compressed key of a path of the test seed.
inline qvcommon::Bytes keyOf(const std::string& path) {
    return testRoot().derivePath(path).publicKey();
}

inline qvcommon::Bytes fingerprintOf() {
    const std::uint32_t f = testRoot().fingerprint();
    return {static_cast<std::uint8_t>(f >> 24), static_cast<std::uint8_t>(f >> 16),
            static_cast<std::uint8_t>(f >> 8), static_cast<std::uint8_t>(f)};
}

struct Spend {
    qvcommon::Bytes txid; // internal byte order
    std::uint32_t vout = 0;
    std::uint64_t amount = 0;
    qvcommon::Bytes script;
    std::string path;
    bool taproot = false;
};

// Version 2, the given spends, one output.
qvcommon::PsbtV2 psbtOf(const std::vector<Spend>& spends, std::uint64_t amount,
                        const qvcommon::Bytes& script);

} // namespace qv::ledger_bitcoin::testing
