// The transparent sweep scanner through the bridge, against the lightwalletd fake: funds on a derived
// address that no row held yet are found within the bound and stored, and not beyond it.

#include "bridge_harness.h"
#include "bridge_ops.h"
#include "db/keys.h"
#include "fake_lightwalletd.h"
#include "key/key.h"
#include "sync_fixture.h"

extern "C" {
void bridge_retain_TransparentScanner(void*);
void bridge_release_TransparentScanner(void*);
}

namespace zenvik::test {
namespace {

// The stream's text lines up to its end; the last entry is "(end)" or "(error) <text>".
std::vector<std::string> lines_of(std::int64_t port) {
    std::vector<std::string> out;
    for (;;) {
        const Message m = Ports::get().next(port);
        if (m.empty())
            return out;
        wire::Reader r(m.data(), m.size());
        const int action = wire::read(r, wire::Tag<std::uint8_t>{});
        if (action == 2) {
            out.push_back("(end)");
            return out;
        }
        const auto text = wire::read(r, wire::Tag<std::string>{});
        if (action != 0) {
            out.push_back("(error) " + text);
            return out;
        }
        out.push_back(text);
    }
}

TEST(TransparentScanner, FindsFundsOnIndexSevenWithTheBoundTopPlusSixAndStoresThem) {
    TempDir dir;
    wire::Coin c = api::coin::coin_open_database(api::coin::coin_new(2), dir.file("sweep.db"), std::nullopt);
    const auto network = zcash_trees::Network::regtest(false);
    zp::TransparentAddress seventh;
    {
        db::OpenOptions o;
        o.filename = dir.file("sweep.db");
        db::Connection conn(o);
        wire::NewAccount na;
        na.name = "a";
        na.restore = true;
        na.key = kSyncPhrase;
        na.birth = 1;
        c.account = account::new_account(network, conn, na);
        const auto keys = db::select_account_transparent(conn, c.account, 0);
        ASSERT_TRUE(keys.xvk);
        seventh = account::derive_transparent_address(*keys.xvk, 0, 7).address;
        auto none = conn.prepare("SELECT COUNT(*) FROM transparent_address_accounts WHERE dindex = 7");
        none.step();
        EXPECT_EQ(none.i64(0), 0) << "no row holds index 7 yet";
    }
    ZcashChain chain;
    chain.pay({TransparentRecipient{seventh, 30000}});
    chain.mine_to(6);
    FakeLightwalletd server(std::move(chain));
    c = api::coin::coin_set_lwd(c, 0, server.url());

    const struct {
        std::uint32_t bound;
        const char* last;
        std::int64_t notes;
    } cases[] = {
        {6, "Scan complete: 0.00000000 ZEC found", 0},
        {7, "Scan complete: 0.00030000 ZEC found", 1}, // the receive slots' top index 1, plus 6
    };
    for (const auto& k : cases) {
        const Message made = call_async(11, Args());
        wire::Reader r(made.data(), made.size());
        ASSERT_EQ(wire::read(r, wire::Tag<std::uint8_t>{}), 0);
        void* const object = reinterpret_cast<void*>(static_cast<std::uintptr_t>(wire::read(r, wire::Tag<std::uint64_t>{})));
        const std::int64_t sink = Ports::get().open();
        bridge_retain_TransparentScanner(object);
        success_void(call_async(12, Args() << std::uint64_t(reinterpret_cast<std::uintptr_t>(object))
                                            << std::to_string(sink) << std::uint32_t(6) << k.bound << c));
        const auto lines = lines_of(sink);
        ASSERT_GE(lines.size(), 2u) << k.bound;
        EXPECT_EQ(lines[lines.size() - 2], k.last) << k.bound;
        EXPECT_EQ(lines.back(), "(end)");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Scanning ", 0) == 0; }),
                  k.bound + 1)
            << "indices 0 to the bound";
        bridge_release_TransparentScanner(object);
        Ports::get().close(sink);

        db::OpenOptions o;
        o.filename = dir.file("sweep.db");
        db::Connection conn(o);
        auto s = conn.prepare("SELECT COUNT(*) FROM notes n JOIN transparent_address_accounts t ON t.id_taddress = "
                              "n.taddress WHERE n.pool = 0 AND t.dindex = 7 AND n.value = 30000");
        s.step();
        EXPECT_EQ(s.i64(0), k.notes) << k.bound;
    }
}

} // namespace
} // namespace zenvik::test
