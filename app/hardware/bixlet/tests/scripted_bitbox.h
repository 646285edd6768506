#pragma once
// A scripted native side of the "bitbox_usb" channel: a BitBox02 on a test seed. It answers keys from
// the seed (Ethereum keys only at m/44'/60'/0'/0/i), Ethereum signatures as r ‖ s ‖ recovery byte,
// and hands PSBTs to a signer the test gives (litecoind's wallet). Every call is recorded; a scripted
// reply replaces the device's own.

#include "channels/method_channel.h"
#include "qvcommon/bip32.h"
#include "qvcommon/bytes.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

namespace qv::test {

class ScriptedBitbox {
public:
    ScriptedBitbox(channels::BinaryMessenger& messenger, qvcommon::ByteView seed);
    ~ScriptedBitbox();
    ScriptedBitbox(const ScriptedBitbox&) = delete;
    ScriptedBitbox& operator=(const ScriptedBitbox&) = delete;

    // Every call so far, in order.
    std::vector<channels::MethodCall> calls;
    // The handler's list for "getDevices".
    QVariantList devices;
    // Method name → the reply sent instead of the device's (a null QVariant answers nothing).
    std::map<QString, QVariant> replies;
    // Method name → an error answer (code, message).
    std::map<QString, std::pair<QString, QString>> errors;
    // Signs a version-0 PSBT in Base64 for a coin type; none answers "signBTCPsbt" with not-implemented.
    std::function<QString(int coinType, const QString& psbtBase64)> psbtSigner;

    // The seed's key at a path, as the device derives it.
    qvcommon::bip32::ExtendedKey keyAt(const std::vector<std::uint32_t>& path) const;
    // "0x" and the 40 lower-case hex digits of the Ethereum address at a path.
    std::string ethAddressAt(const std::vector<std::uint32_t>& path) const;

private:
    void answer(const channels::MethodCall& call, channels::MethodResult result);
    QVariant deviceAnswer(const channels::MethodCall& call);

    channels::MethodChannel m_channel;
    qvcommon::bip32::ExtendedKey m_master;
};

// The packed key path's hex text back as levels.
std::vector<std::uint32_t> levelsOfKeyPath(const QString& hex);

} // namespace qv::test
