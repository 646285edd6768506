#pragma once
// Real DNS servers for the proof tests, on 127.0.0.1 with ephemeral ports: nsd serves a root, a TLD
// ("test.") and a domain ("example.test.") zone, each signed at set-up with a fresh key, and unbound
// resolves through them as the recursive resolver (stub zones). By default unbound does not validate, so
// that a proof builder's own checks are what a test sees; validating, it checks every answer from the
// test root's DS as its trust anchor and sets the AD bit on what it proved.

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class DnsTestbed {
public:
    static constexpr const char* kDomain = "example.test.";
    // A zone delegated from "test." without a DS record and served unsigned: a validating resolver calls
    // its answers insecure.
    static constexpr const char* kUnsignedDomain = "plain.test.";
    // The Monero address of the OpenAlias record of "donate.example.test.".
    static constexpr const char* kOpenAliasAddress =
        "888tNkZrPN6JsEgekjMnABU4TBzc2Dt29EPAvkRxbANsAnjyPbb3iQ1YBRk1UXcdRsiKc9dhwMVgN5S9cQUiyoogDavup3H";

    enum class Validation { none, fromTestRoot };
    explicit DnsTestbed(Validation validation = Validation::none);
    // `records` (zone-file lines relative to the zone) go into both the signed and the unsigned domain.
    DnsTestbed(Validation validation, std::string records);
    ~DnsTestbed();

    // Empty when everything runs; otherwise what failed, with the daemons' logs.
    const std::string& error() const { return m_error; }
    // "127.0.0.1:<port>" of the recursive resolver.
    std::string resolver() const;
    // The DS record of the test root's key: the trust anchor of these zones.
    const std::vector<std::string>& rootAnchors() const { return m_rootAnchors; }

private:
    bool setUp();
    bool run(const QString& program, const QStringList& args, QString* out = nullptr);
    bool signZone(const QString& zone, const QString& body, QString* dsRecord);
    bool startDaemon(QProcess& process, const QString& program, const QStringList& args, quint16 port);

    Validation m_validation;
    std::string m_records;
    QTemporaryDir m_dir;
    quint16 m_nsdPort = 0;
    quint16 m_unboundPort = 0;
    QProcess m_nsd;
    QProcess m_unbound;
    std::vector<std::string> m_rootAnchors;
    std::string m_error;
};

} // namespace qvtest
