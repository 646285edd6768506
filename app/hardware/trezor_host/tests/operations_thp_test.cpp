// The THP operations against a device end built on OpenSSL and libsodium alone: our frames are read
// by it, its frames by our operations, with both sides' counters in step.
#include "hardware/trezor_host/crypto/thp_crypto.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/operations/thp_keys.h"
#include "hardware/trezor_host/operations/trezor_thp_ack_operation.h"
#include "hardware/trezor_host/operations/trezor_thp_create_channel_operation.h"
#include "hardware/trezor_host/operations/trezor_thp_encrypted_operation.h"
#include "hardware/trezor_host/operations/trezor_thp_handshake_completion_operation.h"
#include "hardware/trezor_host/operations/trezor_thp_handshake_init_operation.h"
#include "hardware/trezor_host/wire/trezor_transformer.h"
#include "thp_test_peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qvtrezor;
using thptestpeer::Buffer;
using thptestpeer::ThpTestPeer;

namespace {

constexpr std::uint16_t kChannel = 0x1234;

// ThpDeviceProperties written by hand: model "T3W1", version 2.0, pairing methods CodeEntry and NFC.
const Buffer kProperties = {0x0A, 0x04, 'T', '3', 'W', '1', 0x18, 0x02, 0x20, 0x00, 0x28, 0x02, 0x28, 0x04};

template <class Operation> Buffer written(Operation& operation) {
    ByteWriter writer;
    return operation.write(writer);
}

// As a transport hands an answer over: through the CRC check first.
template <class Operation> auto readAnswer(Operation& operation, const Buffer& frame) {
    const Buffer checked = CrcValidator().onTransform({frame});
    ByteReader reader(checked);
    return operation.read(reader);
}

struct Counters {
    std::uint64_t sendNonce, recvNonce;
    int sendBit, recvBit, sendAckBit, recvAckBit;
    bool operator==(const Counters&) const = default;
};

Counters counters(const ThpState& s) {
    return {s.sendNonce, s.recvNonce, s.sendBit, s.recvBit, s.sendAckBit, s.recvAckBit};
}

// A channel taken through allocation and the handshake frames as the handshake drives them, with the
// transport keys merged where the key schedule would put them.
struct Channel {
    std::shared_ptr<ThpState> state = std::make_shared<ThpState>();
    Buffer hostToDevice = thptestpeer::randomBuffer(32);
    Buffer deviceToHost = thptestpeer::randomBuffer(32);
    ThpTestPeer peer{kChannel, hostToDevice, deviceToHost};
    std::vector<int> controlBytes; // of every host frame

    void send(const Buffer& frame) { controlBytes.push_back(frame.at(0)); }

    void ack() {
        TrezorThpAckOperation ack(state);
        const Buffer frame = written(ack);
        send(frame);
        peer.readAck(frame);
    }

    void handshake() {
        TrezorThpCreateChannelOperation create(state);
        const Buffer request = written(create);
        send(request);
        readAnswer(create, peer.answerCreateChannel(request, kProperties));

        TrezorThpHandshakeInitOperation init(state, getCurve25519KeyPair(Buffer(32, 7)));
        const Buffer initRequest = written(init);
        send(initRequest);
        readAnswer(init, peer.answerHandshakeInit(initRequest));
        state->updateSyncBit(ThpDirection::send);
        ack();

        ThpHandshakeCredentials keys;
        keys.hostToDeviceKey = qvcommon::SecureBytes(hostToDevice.begin(), hostToDevice.end());
        keys.deviceToHostKey = qvcommon::SecureBytes(deviceToHost.begin(), deviceToHost.end());
        state->updateHandshakeCredentials(keys);

        TrezorThpHandshakeCompletionOperation completion(state, Buffer(48, 0xA1), Buffer(16, 0xB2));
        const Buffer completionRequest = written(completion);
        send(completionRequest);
        EXPECT_EQ(readAnswer(completion, peer.answerHandshakeCompletion(completionRequest, 2)), 2);
        state->updateSyncBit(ThpDirection::send);
        state->updateAckBit(ThpDirection::receive);
        ack();
    }

    Buffer request(TrezorMessageType type, const Buffer& message) {
        TrezorThpEncryptedOperation operation(state, type, message);
        const Buffer frame = written(operation);
        send(frame);
        return frame;
    }

    TrezorThpEncryptedResponse answer(const thptestpeer::Message& message) {
        TrezorThpEncryptedOperation operation(state, TrezorMessageType::ping, {});
        return readAnswer(operation, peer.writeEncrypted(message));
    }
};

} // namespace

TEST(TrezorThpOperations, AllocationStoresChannelPropertiesAndTheInitialHandshakeHash) {
    auto state = std::make_shared<ThpState>();
    TrezorThpCreateChannelOperation create(state);
    const Buffer request = written(create);
    ASSERT_EQ(request.size(), 17u);
    EXPECT_EQ(Buffer(request.begin(), request.begin() + 5), (Buffer{0x40, 0xFF, 0xFF, 0x00, 0x0C}));
    EXPECT_EQ(Buffer(request.begin() + 5, request.begin() + 13),
              Buffer(create.nonce().begin(), create.nonce().end()));

    ThpTestPeer peer(kChannel, {}, {});
    EXPECT_EQ(readAnswer(create, peer.answerCreateChannel(request, kProperties)), state);
    EXPECT_EQ(state->channel, kChannel);
    ASSERT_TRUE(state->properties);
    EXPECT_EQ(state->properties->internalModel, "T3W1");
    const std::vector<ThpPairingMethod> methods{ThpPairingMethod::CodeEntry, ThpPairingMethod::NFC};
    EXPECT_EQ(state->properties->pairingMethods, methods);
    ASSERT_TRUE(state->handshakeCredentials);
    EXPECT_EQ(state->handshakeCredentials->pairingMethods, methods);
    Buffer hashed = {'N', 'o', 'i', 's', 'e', '_', 'X', 'X', '_', '2', '5', '5', '1', '9', '_', 'A',
                     'E', 'S', 'G', 'C', 'M', '_', 'S', 'H', 'A', '2', '5', '6', 0,   0,   0,   0};
    hashed.insert(hashed.end(), kProperties.begin(), kProperties.end());
    EXPECT_EQ(state->handshakeCredentials->handshakeHash, thptestpeer::sha256(hashed));
}

TEST(TrezorThpOperations, AllocationAnswerWithAnotherNonceIsRefusedAndChangesNothing) {
    auto state = std::make_shared<ThpState>();
    TrezorThpCreateChannelOperation create(state);
    Buffer request = written(create);
    const Buffer sent(request.begin() + 5, request.begin() + 13);
    Buffer other = sent;
    other[7] ^= 0xFF;
    const Buffer answer = thptestpeer::buildFrame(0x41, 0xFFFF, [&] {
        Buffer payload = other;
        payload.insert(payload.end(), {0x12, 0x34});
        payload.insert(payload.end(), kProperties.begin(), kProperties.end());
        return payload;
    }());
    auto list = [](const Buffer& b) {
        std::string out = "[";
        for (std::size_t i = 0; i < b.size(); ++i)
            out += (i ? ", " : "") + std::to_string(b[i]);
        return out + "]";
    };
    try {
        readAnswer(create, answer);
        FAIL() << "a foreign nonce was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Wrong ThpCreateChannelResponse received expected Nonce " +
                                             list(sent) + ", but got " + list(other));
    }
    EXPECT_EQ(state->channel, 0xFFFF);
    EXPECT_FALSE(state->properties);
    EXPECT_FALSE(state->handshakeCredentials);

    // Too short for the nonce and the channel id: refused by the reader, never read from the CRC.
    for (const Buffer& payload : {Buffer(sent.begin(), sent.begin() + 7), sent, [&] {
                                      Buffer p = sent;
                                      p.push_back(0x12);
                                      return p;
                                  }()})
        EXPECT_THROW(readAnswer(create, thptestpeer::buildFrame(0x41, 0xFFFF, payload)), ByteReaderError)
            << payload.size();
    EXPECT_EQ(state->channel, 0xFFFF);
}

TEST(TrezorThpOperations, HandshakeFramesCarryTheirBitsAndTheFirstRequestStartsAtZero) {
    Channel channel;
    channel.handshake();
    // Allocation, initiation, its ACK, completion with sequence bit 1, its ACK with acknowledgement bit 1.
    EXPECT_EQ(channel.controlBytes, (std::vector<int>{0x40, 0x00, 0x20, 0x12, 0x28}));
    EXPECT_EQ(channel.peer.lastPayload(), [] {
        Buffer payload(48, 0xA1);
        payload.insert(payload.end(), 16, 0xB2);
        return payload;
    }()) << "the completion carries the sealed host key, then the sealed payload";
    const Counters afterHandshake = counters(*channel.state);
    EXPECT_EQ(afterHandshake, (Counters{0, 1, 0, 0, 0, 1}));

    const Buffer ten(10, 0x5A);
    const Buffer frame = channel.request(TrezorMessageType::getFeatures, ten);
    EXPECT_EQ(frame[0], 0x04);
    EXPECT_EQ(frame.size(), 38u);
    EXPECT_EQ((frame[3] << 8) | frame[4], 33);
    const auto received = channel.peer.readEncrypted(frame); // the peer opens it with nonce 0
    EXPECT_EQ(received.sessionId, 0);
    EXPECT_EQ(received.type, 55);
    EXPECT_EQ(received.body, ten);

    EXPECT_EQ(channel.peer.sendNonce(), 1u);
    const auto answer = channel.answer({0, 17, Buffer{0x0A, 0x01, 'x'}}); // sealed with nonce 1
    EXPECT_EQ(answer.messageType(), TrezorMessageType::features);
    EXPECT_EQ(answer.message, (Buffer{0x0A, 0x01, 'x'}));
    channel.ack();
    EXPECT_EQ(channel.controlBytes.back(), 0x20);

    EXPECT_EQ(counters(*channel.state), (Counters{1, 2, 1, 1, 1, 0})) << "each of the four bits flipped once";
}

TEST(TrezorThpOperations, ExchangesStayInStepWithThePeerInBothDirections) {
    Channel channel;
    channel.handshake();
    const std::uint8_t session = channel.state->createNewSessionId();
    for (std::size_t size : {0u, 1u, 200u, 3000u}) {
        SCOPED_TRACE(size);
        const Buffer message = thptestpeer::randomBuffer(size);
        const auto received = channel.peer.readEncrypted(channel.request(TrezorMessageType::signTx, message));
        EXPECT_EQ(received.sessionId, session);
        EXPECT_EQ(received.type, 15);
        EXPECT_EQ(received.body, message);
        EXPECT_EQ(channel.state->sendNonce, channel.peer.recvNonce());
        EXPECT_EQ(channel.state->sendBit, channel.peer.recvBit());

        const Buffer reply = thptestpeer::randomBuffer(size / 2);
        const auto answer = channel.answer({session, 21, reply});
        EXPECT_EQ(answer.rawMessageType, 21);
        EXPECT_EQ(answer.message, reply);
        EXPECT_EQ(channel.state->recvNonce, channel.peer.sendNonce());
        EXPECT_EQ(channel.state->recvBit, channel.peer.sendBit());
        channel.ack();
    }
}

TEST(TrezorThpOperations, AnUnreadableAnswerMovesNoCounter) {
    Channel channel;
    channel.handshake();
    channel.peer.readEncrypted(channel.request(TrezorMessageType::ping, {1, 2}));
    const Counters before = counters(*channel.state);

    // Sealed where the peer's next answer would be (nonce 1), one bit of the tag flipped.
    Buffer tampered = thptestpeer::seal(channel.deviceToHost, 1, {0, 0, 2});
    tampered.back() ^= 0x01;
    const std::vector<Buffer> refusedAsDecryption = {
        thptestpeer::buildFrame(0x04, kChannel, {}),
        thptestpeer::buildFrame(0x04, kChannel, Buffer(15, 0x77)),
        thptestpeer::buildFrame(0x04, kChannel, tampered)};
    for (const auto& frame : refusedAsDecryption) {
        TrezorThpEncryptedOperation operation(channel.state, TrezorMessageType::ping, {});
        EXPECT_THROW(readAnswer(operation, frame), AesGcmDecryptionError) << frame.size();
        EXPECT_EQ(counters(*channel.state), before);
    }

    // Headers that announce more than is there, or less than the CRC, fail in the reader.
    std::vector<Buffer> refusedAsShort = {Buffer{0x04, 0x12, 0x34, 0x00},
                                          Buffer{0x04, 0x12, 0x34, 0x00, 0x03},
                                          Buffer{0x04, 0x12, 0x34, 0x00, 0x40, 1, 2, 3}};
    for (const auto& frame : refusedAsShort) {
        TrezorThpEncryptedOperation operation(channel.state, TrezorMessageType::ping, {});
        ByteReader reader(frame);
        EXPECT_THROW(operation.read(reader), ByteReaderError) << frame.size();
        EXPECT_EQ(counters(*channel.state), before);
    }

    // The host still expects nonce 1, so the device's next good answer reads.
    EXPECT_EQ(channel.answer({0, 2, {9}}).message, Buffer{9});
}

TEST(TrezorThpOperations, NoFrameWithoutTheHandshakeKeys) {
    std::vector<std::shared_ptr<ThpState>> states = {std::make_shared<ThpState>(),
                                                     std::make_shared<ThpState>()};
    // Allocation alone leaves the keys empty.
    states[1]->updateHandshakeCredentials(ThpHandshakeCredentials{});
    for (const auto& state : states) {
        const Counters before = counters(*state);
        TrezorThpEncryptedOperation encrypted(state, TrezorMessageType::ping, {1});
        ByteWriter writer;
        EXPECT_THROW(encrypted.write(writer), ThpStateMissingError);
        EXPECT_TRUE(writer.bytes().empty());
        TrezorThpHandshakeCompletionOperation completion(state, Buffer(48), Buffer(16));
        EXPECT_THROW(completion.write(writer), ThpStateMissingError);
        EXPECT_TRUE(writer.bytes().empty());
        const Buffer answer = thptestpeer::buildFrame(0x04, 0xFFFF, Buffer(20));
        ByteReader reader(answer);
        EXPECT_THROW(encrypted.read(reader), ThpStateMissingError);
        EXPECT_EQ(counters(*state), before);
    }
}

TEST(TrezorThpOperations, HandshakeAnswersAreReadAfterTheirLengthIsChecked) {
    Channel channel;
    channel.handshake();
    struct Case {
        Buffer frame;
        std::optional<TrezorChannelError> channelError;
    };
    // Read straight, as if the CRC check had let them through.
    const std::vector<Case> cases = {
        {thptestpeer::buildFrame(0x42, kChannel, {0x05}), TrezorChannelError::deviceLocked},
        {thptestpeer::buildFrame(0x42, kChannel, {}), TrezorChannelError::unknown},
        {thptestpeer::buildFrame(0x01, kChannel, Buffer(95)), std::nullopt},
        {Buffer{0x01, 0x12}, std::nullopt},
    };
    for (const auto& c : cases) {
        TrezorThpHandshakeInitOperation init(channel.state, getCurve25519KeyPair(Buffer(32, 1)));
        ByteReader reader(c.frame);
        if (c.channelError) {
            try {
                init.read(reader);
                ADD_FAILURE() << "an error frame was read as an answer";
            } catch (const TrezorChannelException& e) {
                EXPECT_EQ(e.error(), *c.channelError);
            }
        } else {
            EXPECT_THROW(init.read(reader), ByteReaderError);
        }
    }

    const Buffer good =
        channel.peer.answerHandshakeCompletion(thptestpeer::buildFrame(0x12, kChannel, Buffer(64)), 1);
    Buffer badTag = good;
    badTag[9] ^= 0x80;
    badTag = thptestpeer::buildFrame(badTag[0], kChannel, Buffer(badTag.begin() + 5, badTag.end() - 4));
    const Buffer emptyPlaintext =
        thptestpeer::buildFrame(0x13, kChannel, thptestpeer::seal(channel.deviceToHost, 0, {}));
    TrezorThpHandshakeCompletionOperation completion(channel.state, Buffer(48), Buffer(16));
    EXPECT_EQ(readAnswer(completion, good), 1);
    EXPECT_THROW(readAnswer(completion, badTag), AesGcmDecryptionError);
    EXPECT_THROW(readAnswer(completion, thptestpeer::buildFrame(0x13, kChannel, Buffer(15))),
                 AesGcmDecryptionError);
    EXPECT_THROW(readAnswer(completion, emptyPlaintext), ByteReaderError);
}
