#pragma once
// A loopback crypto-asset list for the Ethereum app tests: ERC-20 records signed with the tests' list
// key (which the fake device trusts), served over TLS as the vendor's list is.

#include "qvcommon/bytes.h"
#include "qvcommon/encoding.h"

#include <http/fake_http_server.h>
#include <ledger/ethereum_app.h>
#include <test_certificate.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <map>
#include <string>
#include <vector>

namespace qv::ledger_ethereum {

using qvcommon::Bytes;
using qvcommon::fromHex;

// The list's signing key of these tests.
inline const Bytes kListKey = fromHex("1111111111111111111111111111111111111111111111111111111111111111");

// The crypto-asset list over TLS: the body per request path, the requests kept.
class CryptoAssetList : public test::FakeHttpServer {
public:
    CryptoAssetList() {
        const auto& certificate = test::loopbackCertificate();
        useTls(certificate.certificate, certificate.key);
    }
    std::map<QByteArray, QByteArray> bodies;
    std::vector<QByteArray> targets;

protected:
    void handle(const test::FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        targets.push_back(request.target);
        const auto found = bodies.find(request.target);
        if (found == bodies.end())
            respond(404, "application/json", R"({"error":"not found"})");
        else
            respond(200, "application/json", found->second);
    }
};

inline Bytes signedRecord(const std::string& ticker, const Bytes& contract, std::uint32_t decimals, std::uint32_t chainId) {
    const Bytes signature = test::signTokenDescription(kListKey, ticker, contract, decimals, chainId);
    Bytes r;
    r.reserve(1 + ticker.size() + contract.size() + 8 + signature.size());
    r.push_back(std::uint8_t(ticker.size()));
    r.insert(r.end(), ticker.begin(), ticker.end());
    r.insert(r.end(), contract.begin(), contract.end());
    for (std::uint32_t v : {decimals, chainId})
        for (int shift = 24; shift >= 0; shift -= 8)
            r.push_back(std::uint8_t(v >> shift));
    r.insert(r.end(), signature.begin(), signature.end());
    return r;
}

// The list's body: a JSON text holding the Base64 of the length-prefixed records.
inline QByteArray listBody(const std::vector<Bytes>& records) {
    QByteArray all;
    for (const Bytes& r : records) {
        const std::uint32_t n = std::uint32_t(r.size());
        all.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
        all.append(reinterpret_cast<const char*>(r.data()), qsizetype(r.size()));
    }
    const QJsonDocument wrapped(QJsonArray{QString::fromLatin1(all.toBase64())});
    const QByteArray array = wrapped.toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace qv::ledger_ethereum
