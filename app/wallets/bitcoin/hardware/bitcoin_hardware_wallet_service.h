#pragma once
// What the Bitcoin-family engines ask of a device signing service, beside the account list.

#include "core_services/hardware/hardware_wallet_service.h"
#include "wallets/bitcoin/psbt/psbt_transaction_build.h"

#include "qvcommon/bip32.h"
#include "qvcommon/bytes.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::btc {

class BitcoinHardwareWalletService {
public:
    virtual ~BitcoinHardwareWalletService() = default;
    // A version-2 PSBT in Base64, built with this service's fingerprint; the raw signed transaction.
    virtual QCoro::Task<qvcommon::Bytes> signTransaction(QString psbtBase64) = 0;
    virtual QCoro::Task<qvcommon::Bytes>
    signMessage(qvcommon::Bytes message, std::optional<std::string> derivationPath = std::nullopt) = 0;
    // Four zero bytes unless the device tells its own.
    virtual QCoro::Task<qvcommon::Bytes> getMasterFingerprint();
};

struct PublicKeyWithDerivationPath {
    std::string derivationPath;
    std::string publicKey; // hex
};

class LitecoinHardwareWalletService {
public:
    virtual ~LitecoinHardwareWalletService() = default;
    // publicKeys: the wallet's own keys by public-key hash (hex). The signed transaction as hex.
    virtual QCoro::Task<std::string>
    signLitecoinTransaction(std::vector<PSBTReadyUtxoWithAddress> inputs,
                            std::vector<PSBTReadyBitcoinOutput> outputs,
                            std::map<std::string, PublicKeyWithDerivationPath> publicKeys) = 0;
};

// The base of the Litecoin device services. Litecoin wallets sign through signLitecoinTransaction and
// pass no messages to a device, so the Bitcoin operations refuse unless a device offers them.
class LitecoinDeviceService : public HardwareWalletService,
                              public BitcoinHardwareWalletService,
                              public LitecoinHardwareWalletService {
public:
    QCoro::Task<qvcommon::Bytes> signTransaction(QString psbtBase64) override;
    QCoro::Task<qvcommon::Bytes>
    signMessage(qvcommon::Bytes message, std::optional<std::string> derivationPath = std::nullopt) override;
};

// The key versions of Litecoin extended keys (Ltub / Ltpv).
inline constexpr std::uint32_t kLitecoinXpubVersion = 0x019DA462u;
inline constexpr std::uint32_t kLitecoinXprvVersion = 0x019D9CFEu;

// The path of account k: "m/84'/<coin>'/<k>'".
std::string accountPath(std::uint32_t coinType, int account);
// The record of one account from its extended key: the P2WPKH address of child 0/0.
HardwareAccountData accountFromXpub(const std::string& xpub, int account, const std::string& path,
                                    std::uint32_t xpubVersion, const std::string& hrp);
// The extended key of an account path, from a device.
using AccountKeySource = std::function<QCoro::Task<std::string>(std::string)>;
// Five accounts from `first`, asking `xpubOf` for each account path in turn.
QCoro::Task<std::vector<HardwareAccountData>> discoverAccounts(int first, std::uint32_t coinType,
                                                               std::uint32_t xpubVersion, std::string hrp,
                                                               AccountKeySource xpubOf);

// The derivation path used for messages when the caller names none.
inline constexpr const char* kDefaultMessagePath = "m/84'/0'/0'/0/0";

} // namespace qv::btc
