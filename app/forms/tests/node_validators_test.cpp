#include "forms/node_validators.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

struct Case {
    const char* validator;
    const char* text;
    bool valid;
};

std::unique_ptr<TextValidator> make(const std::string& name) {
    if (name == "address")
        return std::make_unique<NodeAddressValidator>();
    if (name == "decred")
        return std::make_unique<NodeAddressValidatorDecredBlankException>();
    if (name == "path")
        return std::make_unique<NodePathValidator>();
    if (name == "port")
        return std::make_unique<NodePortValidator>();
    return std::make_unique<SocksProxyNodeAddressValidator>();
}

const Case kCases[] = {
    {"address", "", false},
    {"address", "10.0.0.5", true},
    {"address", "electrum.example-host.org", true},
    {"address", "node.example.org:50002", false},
    {"address", "10:0:0:5", false},
    {"address", "host name", false},
    {"decred", "", true},
    {"decred", "10.0.0.5", true},
    {"decred", "bad:host", false},
    {"path", "", true},
    {"path", "/rpc", true},
    {"path", "/v1/abc.def-x", true},
    {"path", "/with space", false},
    {"path", "/q?x=1", false},
    {"port", "", true},
    {"port", "18081", true},
    {"port", "0", true},
    {"port", "65535", true},
    {"port", "65536", false},
    {"port", "99999", false},
    {"port", "8a", false},
    {"port", "a8", false},
    {"port", "180810", false},
    {"socks", "127.0.0.1:9050", true},
    {"socks", "", false},
    {"socks", "localhost:9050", false},
    {"socks", "127.0.0.1", false},
    {"socks", "127.0.0.1:", false},
};

TEST(NodeValidators, RowsAcceptAndRejectAsTheFormExpects) {
    for (const Case& c : kCases) {
        const auto validator = make(c.validator);
        EXPECT_EQ(validator->isValid(QString::fromUtf8(c.text)), c.valid)
            << c.validator << " '" << c.text << "'";
    }
}

TEST(NodeValidators, ErrorTexts) {
    EXPECT_EQ(NodeAddressValidator()(QString()), QStringLiteral("Please enter a iPv4 address"));
    EXPECT_EQ(NodePathValidator()(QStringLiteral("a b")), QStringLiteral("Please enter a iPv4 address"));
    EXPECT_EQ(NodePortValidator()(QStringLiteral("8a")),
              QStringLiteral("Node port can only contain numbers between 0 and 65535"));
    EXPECT_EQ(SocksProxyNodeAddressValidator()(QString()),
              QStringLiteral("Please enter <IPv4 address>:<port>, for example 127.0.0.1:9050"));
}

} // namespace
} // namespace qv
