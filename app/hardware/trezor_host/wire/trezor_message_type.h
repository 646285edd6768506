#pragma once
// The Trezor protocol-buffer messages by their numbers on the wire.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace qvtrezor {

// One X entry per member, in the order of the enumeration: X(member, number).
#define QV_TREZOR_MESSAGE_TYPES(X)                                                                           \
    X(initialize, 0)                                                                                         \
    X(ping, 1)                                                                                               \
    X(success, 2)                                                                                            \
    X(failure, 3)                                                                                            \
    X(features, 17)                                                                                          \
    X(cancel, 20)                                                                                            \
    X(getFeatures, 55)                                                                                       \
    X(buttonRequest, 26)                                                                                     \
    X(buttonAck, 27)                                                                                         \
    X(passphraseRequest, 41)                                                                                 \
    X(passphraseAck, 42)                                                                                     \
    X(getPublicKey, 11)                                                                                      \
    X(publicKey, 12)                                                                                         \
    X(signTx, 15)                                                                                            \
    X(txRequest, 21)                                                                                         \
    X(txAck, 22)                                                                                             \
    X(getAddress, 29)                                                                                        \
    X(address, 30)                                                                                           \
    X(signMessage, 38)                                                                                       \
    X(verifyMessage, 39)                                                                                     \
    X(messageSignature, 40)                                                                                  \
    X(getOwnershipId, 43)                                                                                    \
    X(ownershipId, 44)                                                                                       \
    X(getOwnershipProof, 49)                                                                                 \
    X(ownershipProof, 50)                                                                                    \
    X(authorizeCoinJoin, 51)                                                                                 \
    X(thpCreateNewSession, 1000)                                                                             \
    X(thpPairingRequest, 1008)                                                                               \
    X(thpPairingRequestApproved, 1009)                                                                       \
    X(thpSelectMethod, 1010)                                                                                 \
    X(thpPairingPreparationsFinished, 1011)                                                                  \
    X(thpCredentialRequest, 1016)                                                                            \
    X(thpCredentialResponse, 1017)                                                                           \
    X(thpEndRequest, 1018)                                                                                   \
    X(thpEndResponse, 1019)                                                                                  \
    X(thpCodeEntryCommitment, 1024)                                                                          \
    X(thpCodeEntryChallenge, 1025)                                                                           \
    X(thpCodeEntryCpaceTrezor, 1026)                                                                         \
    X(thpCodeEntryCpaceHostTag, 1027)                                                                        \
    X(thpCodeEntrySecret, 1028)                                                                              \
    X(thpQrCodeTag, 1032)                                                                                    \
    X(thpQrCodeSecret, 1033)                                                                                 \
    X(thpNfcTagHost, 1040)                                                                                   \
    X(thpNfcTagTrezor, 1041)                                                                                 \
    X(moneroTransactionInitRequest, 501)                                                                     \
    X(moneroTransactionInitAck, 502)                                                                         \
    X(moneroTransactionSetInputRequest, 503)                                                                 \
    X(moneroTransactionSetInputAck, 504)                                                                     \
    X(moneroTransactionInputViniRequest, 507)                                                                \
    X(moneroTransactionInputViniAck, 508)                                                                    \
    X(moneroTransactionAllInputsSetRequest, 509)                                                             \
    X(moneroTransactionAllInputsSetAck, 510)                                                                 \
    X(moneroTransactionSetOutputRequest, 511)                                                                \
    X(moneroTransactionSetOutputAck, 512)                                                                    \
    X(moneroTransactionAllOutSetRequest, 513)                                                                \
    X(moneroTransactionAllOutSetAck, 514)                                                                    \
    X(moneroTransactionSignInputRequest, 515)                                                                \
    X(moneroTransactionSignInputAck, 516)                                                                    \
    X(moneroTransactionFinalRequest, 517)                                                                    \
    X(moneroTransactionFinalAck, 518)                                                                        \
    X(moneroKeyImageExportInitRequest, 530)                                                                  \
    X(moneroKeyImageExportInitAck, 531)                                                                      \
    X(moneroKeyImageSyncStepRequest, 532)                                                                    \
    X(moneroKeyImageSyncStepAck, 533)                                                                        \
    X(moneroKeyImageSyncFinalRequest, 534)                                                                   \
    X(moneroKeyImageSyncFinalAck, 535)                                                                       \
    X(moneroGetAddress, 540)                                                                                 \
    X(moneroAddress, 541)                                                                                    \
    X(moneroGetWatchKey, 542)                                                                                \
    X(moneroWatchKey, 543)                                                                                   \
    X(moneroGetTxKeyRequest, 550)                                                                            \
    X(moneroGetTxKeyAck, 551)                                                                                \
    X(moneroLiveRefreshStartRequest, 552)                                                                    \
    X(moneroLiveRefreshStartAck, 553)                                                                        \
    X(moneroLiveRefreshStepRequest, 554)                                                                     \
    X(moneroLiveRefreshStepAck, 555)                                                                         \
    X(moneroLiveRefreshFinalRequest, 556)                                                                    \
    X(moneroLiveRefreshFinalAck, 557)

enum class TrezorMessageType : std::uint16_t {
#define QV_TREZOR_MESSAGE_TYPE_MEMBER(name, number) name = number,
    QV_TREZOR_MESSAGE_TYPES(QV_TREZOR_MESSAGE_TYPE_MEMBER)
#undef QV_TREZOR_MESSAGE_TYPE_MEMBER
};

// A number that no member carries: the answer that holds it cannot be read.
class UnknownMessageTypeError : public std::invalid_argument {
public:
    explicit UnknownMessageTypeError(long long number);
    long long number() const { return m_number; }

private:
    long long m_number;
};

// The member with that number on the wire; any other number throws `UnknownMessageTypeError`.
TrezorMessageType messageTypeFromRaw(long long number);
constexpr std::uint16_t rawValue(TrezorMessageType type) {
    return static_cast<std::uint16_t>(type);
}
// Every member, in the order of the enumeration.
std::span<const TrezorMessageType> allMessageTypes();
// "TrezorMessageType.<member>"
std::string toString(TrezorMessageType type);

} // namespace qvtrezor
