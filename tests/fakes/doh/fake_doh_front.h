#pragma once
// A DNS-over-HTTPS JSON front for tests, on 127.0.0.1: each GET of "/dns-query" with `name` and `type`
// is asked of a recursive resolver (the DNS testbed's unbound) with the DNSSEC OK bit over TCP, and the
// answer goes back in the JSON form with the resolver's AD bit passed on.

#include "http/fake_http_server.h"

#include <string>

namespace qv::test {

class FakeDohFront : public FakeHttpServer {
public:
    // resolver: "127.0.0.1:<port>".
    explicit FakeDohFront(std::string resolver) : m_resolver(std::move(resolver)) {}
    int queries = 0;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    std::string m_resolver;
};

} // namespace qv::test
