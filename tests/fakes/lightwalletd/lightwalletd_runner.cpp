// The lightwalletd fake as a program of its own, for tests whose process already carries the engine
// library: both sides register the same service descriptors with protocol buffers, which refuses a second
// registration in one process. It serves a regtest chain on 127.0.0.1 (a port the system picks), says
// "listening <port>" once it accepts connections, and reads commands from its standard input, one a line,
// answering each with one line:
//   tip                          "tip <height>"
//   mine <height>                mines empty blocks up to the height; "tip <height>"
//   pay <zatoshis> <to>...       one faucet payment of that value to each recipient, mined at once; a
//                                recipient is "t:<address>", "s:<address>" or "o:<unified address>" (its
//                                Orchard receiver); "paid <txid> tip <height>"
//   calls <method>               "calls <count>" of a service method ("GetLatestBlock", ...)
//   hold <0|1>                   1: accepted broadcasts wait in the mempool for the next mined block;
//                                0: each is mined at once (the start); "hold <0|1>"
//   broadcasts                   "broadcasts <count> rejected <count>"
//   quit                         ends it
// A command that fails answers "error <reason>".
//
//   qv_fake_lightwalletd_runner

#include "fake_lightwalletd.h"

#include "zcash_protocol/address.h"
#include "zcash_protocol/unified.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace zenvik::test;
namespace zp = zcash_protocol;

std::string answer(FakeLightwalletd& server, const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "tip")
        return "tip " + std::to_string(server.tip_height());
    if (command == "mine") {
        std::uint32_t height = 0;
        if (!(in >> height))
            return "error mine needs a height";
        server.with_chain([&](ZcashChain& chain) { chain.mine_to(height); });
        return "tip " + std::to_string(server.tip_height());
    }
    if (command == "pay") {
        std::uint64_t value = 0;
        if (!(in >> value))
            return "error pay needs a value";
        const auto nt = zp::NetworkType::Regtest;
        std::vector<Recipient> to;
        std::string item;
        while (in >> item) {
            if (item.size() < 3 || item[1] != ':')
                return "error a recipient is t:, s: or o: and an address";
            const std::string address = item.substr(2);
            if (item[0] == 't')
                to.push_back(TransparentRecipient{zp::decode_transparent_address(address, nt), value});
            else if (item[0] == 's')
                to.push_back(SaplingRecipient{zp::decode_sapling_address(address, nt), value, {}});
            else if (item[0] == 'o') {
                const auto ua = zp::UnifiedAddress::decode(address, nt);
                if (!ua.orchard)
                    return "error " + address + " has no Orchard receiver";
                to.push_back(OrchardRecipient{*ua.orchard, value, {}});
            } else {
                return "error unknown recipient kind " + item.substr(0, 1);
            }
        }
        FaucetPayment paid;
        server.with_chain([&](ZcashChain& chain) {
            paid = chain.pay(to);
            chain.mine();
        });
        return "paid " + ZcashChain::display_hex(paid.txid) + " tip " + std::to_string(server.tip_height());
    }
    if (command == "calls") {
        std::string method;
        in >> method;
        return "calls " + std::to_string(server.calls(method));
    }
    if (command == "hold") {
        int on = 0;
        if (!(in >> on))
            return "error hold needs 0 or 1";
        server.hold_in_mempool(on != 0);
        return "hold " + std::to_string(on != 0 ? 1 : 0);
    }
    if (command == "broadcasts") {
        const auto all = server.broadcasts();
        std::size_t rejected = 0;
        for (const auto& b : all)
            rejected += b.rejection ? 1 : 0;
        return "broadcasts " + std::to_string(all.size()) + " rejected " + std::to_string(rejected);
    }
    return "error unknown command " + command;
}

} // namespace

int main() {
    FakeLightwalletd server{ZcashChain(zcash_trees::Network::regtest(false))};
    std::printf("listening %u\n", unsigned(server.port()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit")
            break;
        if (line.empty())
            continue;
        std::string reply;
        try {
            reply = answer(server, line);
        } catch (const std::exception& e) {
            reply = std::string("error ") + e.what();
        }
        std::printf("%s\n", reply.c_str());
        std::fflush(stdout);
    }
    return 0;
}
