#pragma once
// Self-signed TLS certificates made at test time for the loopback test servers.

#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

namespace qv::test {

struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

// A P-256 key and a CA certificate valid from an hour ago for a week. `subjectAltNames` are
// OpenSSL's forms ("DNS:electrum.test", "IP:127.0.0.1"); the common name is the first one's value.
TestCertificate makeSelfSignedCertificate(const QStringList& subjectAltNames);

// One certificate for "IP:127.0.0.1", made once per test process and trusted in it, for the loopback
// servers of a binary whose clients meet several of them: a TLS client that met one test certificate
// for 127.0.0.1 refuses another one made later for the same name.
const TestCertificate& loopbackCertificate();

// For a host name only: a client connecting by IP address sees a name mismatch.
inline TestCertificate makeSelfSignedCertificate(const QString& hostName) {
    return makeSelfSignedCertificate(QStringList{QStringLiteral("DNS:") + hostName});
}

} // namespace qv::test
