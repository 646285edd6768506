// A connection's send queue and its end: one request at a time in queue order, failures that do not
// stop the queue, cancellation of the running request, and a disconnect that refuses all later work.
#include "connection_test_manager.h"

#include "hardware/trezor_host/connection/trezor_connection.h"
#include "hardware/trezor_host/connection/trezor_request_queue.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/operations/trezor_v1_operation.h"

#include <gtest/gtest.h>

using namespace trezortest;

namespace {

std::shared_ptr<const TrezorTransformer> v1() {
    return std::make_shared<V1Transformer>();
}

// A request whose type number names it, and an answer echoing that number back as its payload.
QCoro::Task<TrezorResponse> request(TrezorConnection& connection, std::uint16_t number) {
    return connection.sendOperation(TrezorV1Operation(number, {}), v1());
}

Bytes echo(const Bytes& frame) {
    const std::uint16_t number = static_cast<std::uint16_t>(frame.at(3) << 8 | frame.at(4));
    if (number == 99)
        throw std::runtime_error("link broke");
    return v1Frame(2, {frame.at(3), frame.at(4)});
}

struct Fixture {
    std::shared_ptr<TestManager> manager = std::make_shared<TestManager>();
    TrezorConnection connection{manager, testDevice()};

    Fixture() {
        manager->device = echo;
        manager->hold = true;
    }
    ~Fixture() {
        while (manager->heldCount() > 0)
            manager->release();
    }
};

} // namespace

TEST(TrezorConnectionQueue, RunsRequestsOneAtATimeInQueueOrderAndGoesOnAfterAFailure) {
    Fixture f;
    auto first = start(request(f.connection, 7));
    auto failing = start(request(f.connection, 99));
    auto third = start(request(f.connection, 9));
    // Only the first has reached the transport; the others wait their turn.
    ASSERT_EQ(f.manager->written.size(), 1u);
    f.manager->release();
    ASSERT_TRUE(first->done);
    EXPECT_EQ(first->value->payload, (Bytes{0, 7}));
    ASSERT_EQ(f.manager->written.size(), 2u);
    f.manager->release();
    ASSERT_TRUE(failing->done);
    EXPECT_EQ(failing->errorText(), "link broke");
    ASSERT_EQ(f.manager->written.size(), 3u);
    f.manager->release();
    ASSERT_TRUE(third->done);
    EXPECT_EQ(third->value->payload, (Bytes{0, 9}));
    EXPECT_EQ(f.manager->maxInFlight, 1);
    const std::vector<Bytes> numbers = {{f.manager->written[0][4]}, {f.manager->written[1][4]},
                                        {f.manager->written[2][4]}};
    EXPECT_EQ(numbers, (std::vector<Bytes>{{7}, {99}, {9}}));
}

TEST(TrezorConnectionQueue, CancelFailsTheRunningRequestAndTheNextOneRuns) {
    Fixture f;
    EXPECT_FALSE(f.connection.cancelPending());
    auto stuck = start(request(f.connection, 7));
    auto next = start(request(f.connection, 8));
    ASSERT_TRUE(f.connection.cancelPending());
    ASSERT_TRUE(stuck->done && stuck->error);
    try {
        std::rethrow_exception(stuck->error);
    } catch (const TrezorException& e) {
        EXPECT_EQ(e.toString(), "Cancelled");
    }
    // The next request went to the transport without the stuck one having ended.
    ASSERT_EQ(f.manager->written.size(), 2u);
    EXPECT_EQ(f.manager->written[1][4], 8);
    // The stuck answer, arriving late, reaches nobody; the next one gets its own.
    f.manager->release();
    f.manager->release();
    ASSERT_TRUE(next->done);
    EXPECT_EQ(next->value->payload, (Bytes{0, 8}));
    EXPECT_FALSE(f.connection.cancelPending());
}

TEST(TrezorConnectionQueue, DisconnectFailsWaitingRequestsAndRefusesLaterOnesWithoutTheTransport) {
    Fixture f;
    auto running = start(request(f.connection, 7));
    auto waiting = start(request(f.connection, 8));
    finished(f.connection.disconnect());
    ASSERT_TRUE(waiting->done);
    EXPECT_EQ(waiting->errorText(), "Pending Request Canceled | RequestQueue disposed");
    // The running request is left to the transport, which closes the link.
    EXPECT_FALSE(running->done);
    f.manager->release();
    EXPECT_TRUE(running->done);

    const std::size_t writes = f.manager->written.size();
    auto refused = start(request(f.connection, 9));
    ASSERT_TRUE(refused->done && refused->error);
    try {
        std::rethrow_exception(refused->error);
    } catch (const DeviceNotConnectedException& e) {
        EXPECT_EQ(e.connectionType(), ConnectionType::usb);
        EXPECT_EQ(e.toString(),
                  "DeviceNotConnectedException(ConnectionType.usb, (_isDisconnected = true) sendOperation)");
    }
    EXPECT_EQ(f.manager->written.size(), writes);

    finished(f.connection.disconnect());
    EXPECT_EQ(f.manager->disconnects, (std::vector<std::string>{"device-1"}));
    EXPECT_TRUE(f.connection.isDisconnected());
}

TEST(TrezorConnectionQueue, ADisposedQueueRefusesANewRequest) {
    TrezorRequestQueue queue;
    queue.dispose();
    bool ran = false;
    auto outcome = start(queue.run([&ran]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    }));
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), "RequestQueue disposed");
    EXPECT_FALSE(ran);
}
