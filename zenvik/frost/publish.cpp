#include "frost/publish.h"

#include "bridge/error_chain.h"
#include "pay/plan.h"

#include <algorithm>
#include <cctype>

namespace zenvik::frost {

namespace {

using bridge::ChainedError;

bool is_even_hex(const std::string& text) {
    return text.size() % 2 == 0 &&
           std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isxdigit(ch) != 0; });
}

} // namespace

boost::asio::awaitable<std::string> publish(zcash_trees::Network network, db::Connection& c,
                                            net::LwdServer& server, std::uint32_t funding_account,
                                            std::uint32_t height, const Recipients& messages) {
    std::vector<wire::Recipient> recipients;
    for (const auto& [address, message] : messages) {
        wire::Recipient r;
        r.address = address;
        r.amount = 0;
        r.asset = Bytes(32, 0);
        r.memoBytes = to_arb_memo(message);
        recipients.push_back(std::move(r));
    }
    wire::PaymentOptions options;
    options.srcPools = 14;
    options.recipientPaysFee = false;
    options.migration = false;
    options.mode = 1;
    wire::PcztPackage package;
    try {
        package = co_await pay::plan_transaction(network, c, server, funding_account, recipients, options);
    } catch (const std::exception& e) {
        throw ChainedError("plan_transaction in DKG publish", e);
    }
    Bytes raw;
    try {
        package = pay::sign_transaction(network, c, funding_account, package);
    } catch (const std::exception& e) {
        throw ChainedError("sign_transaction in DKG publish", e);
    }
    try {
        raw = pay::extract_transaction(package);
    } catch (const std::exception& e) {
        throw ChainedError("extract_transaction in DKG publish", e);
    }
    std::string answer;
    try {
        answer = co_await pay::send(c, server, height, raw);
    } catch (const std::exception& e) {
        throw ChainedError("send in DKG publish", e);
    }
    // A lightwalletd passes on its node's answer, the transaction id as a JSON string in quotes.
    std::string id = answer;
    if (id.size() >= 2 && id.front() == '"' && id.back() == '"')
        id = id.substr(1, id.size() - 2);
    if (!is_even_hex(id))
        throw bridge::EngineError(answer);
    co_return id;
}

} // namespace zenvik::frost
