#include "dns_testbed.h"

#include "child_process.h"
#include "wait_until.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace qvtest {
namespace {

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool writeFile(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(text.toUtf8()) == text.toUtf8().size();
}

QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The daemons live in /usr/sbin, which a non-login PATH may lack.
QString executable(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin"}) : found;
}

QString soa(const QString& zone) {
    return QStringLiteral("$ORIGIN %1\n$TTL 300\n%1 IN SOA ns.%2 hostmaster.%2 1 3600 600 86400 300\n")
        .arg(zone, zone == "." ? QString("rootsrv.") : zone);
}

} // namespace

DnsTestbed::DnsTestbed(Validation validation) : DnsTestbed(validation, std::string()) {}

DnsTestbed::DnsTestbed(Validation validation, std::string records)
    : m_validation(validation), m_records(std::move(records)) {
    if (!setUp() && m_error.empty())
        m_error = "DNS testbed set-up failed";
}

DnsTestbed::~DnsTestbed() {
    for (QProcess* p : {&m_unbound, &m_nsd}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
}

std::string DnsTestbed::resolver() const {
    return "127.0.0.1:" + std::to_string(m_unboundPort);
}

bool DnsTestbed::run(const QString& program, const QStringList& args, QString* out) {
    QProcess p;
    p.setProcessEnvironment(qv::test::childEnvironment(m_dir.path()));
    p.setWorkingDirectory(m_dir.path());
    p.start(executable(program), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = (program + " " + args.join(' ') + " failed: " + p.errorString() + " " +
                   QString::fromUtf8(p.readAllStandardError()))
                      .toStdString();
        return false;
    }
    if (out != nullptr)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

// Signs `zone` with a fresh key that is both its key-signing and zone-signing key, writes
// "<zone>zone.signed" and returns the DS record of the key for the parent.
bool DnsTestbed::signZone(const QString& zone, const QString& body, QString* dsRecord) {
    const QString file = (zone == "." ? QString("root.") : zone) + "zone";
    QString keyBase;
    if (!run("ldns-keygen", {"-a", "ECDSAP256SHA256", "-k", zone}, &keyBase))
        return false;
    if (!writeFile(m_dir.filePath(file), soa(zone) + body))
        return false;
    if (!run("ldns-signzone", {file, keyBase}))
        return false;
    *dsRecord = readFile(m_dir.filePath(keyBase + ".ds")).trimmed();
    return !dsRecord->isEmpty();
}

bool DnsTestbed::startDaemon(QProcess& process, const QString& program, const QStringList& args,
                             quint16 port) {
    process.setProcessEnvironment(qv::test::childEnvironment(m_dir.path()));
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(executable(program), args);
    if (!process.waitForStarted(10000)) {
        m_error = (program + " did not start: " + process.errorString()).toStdString();
        return false;
    }
    // An exit ends the wait at once.
    const bool listening = qv::test::waitUntil(
        [&] {
            if (process.state() == QProcess::NotRunning)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200);
        },
        15000);
    if (listening && process.state() != QProcess::NotRunning)
        return true;
    m_error = (process.state() == QProcess::NotRunning
                   ? qv::test::earlyExitReport(program, process, process.readAll())
                   : program + " is not listening on port " + QString::number(port) + ": " +
                         QString::fromUtf8(process.readAll()))
                  .toStdString();
    return false;
}

bool DnsTestbed::setUp() {
    if (!m_dir.isValid())
        return false;
    // Keeps the zones, configurations and logs for a look after a failure.
    if (qEnvironmentVariableIsSet("QV_KEEP_DNS_TESTBED"))
        m_dir.setAutoRemove(false);
    m_nsdPort = freePort();
    m_unboundPort = freePort();
    while (m_unboundPort == m_nsdPort)
        m_unboundPort = freePort();

    const QString txt =
        QStringLiteral(
            "alice.user._bitcoin-payment IN TXT \"bitcoin:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq\"\n"
            "bob.user._bitcoin-payment IN CNAME alice.user._bitcoin-payment\n"
            "alias IN DNAME user._bitcoin-payment\n"
            "*.user._bitcoin-payment.wild IN TXT \"bitcoin:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq\"\n"
            "donate IN TXT \"oa1:xmr recipient_address=") +
        QString::fromLatin1(kOpenAliasAddress) + QStringLiteral("; recipient_name=Test Fund;\"\n");
    QString domainDs, tldDs, rootDs;
    const QString extra = QString::fromStdString(m_records) + "\n";
    if (!signZone(kDomain, "@ IN NS ns\nns IN A 127.0.0.1\n" + txt + extra, &domainDs))
        return false;
    if (!writeFile(m_dir.filePath(QString(kUnsignedDomain) + "zone"),
                   soa(kUnsignedDomain) + "@ IN NS ns\nns IN A 127.0.0.1\n" + extra))
        return false;
    if (!signZone("test.",
                  "@ IN NS ns\nns IN A 127.0.0.1\nexample IN NS ns.example\nns.example IN A 127.0.0.1\n"
                  "plain IN NS ns.plain\nns.plain IN A 127.0.0.1\n" +
                      domainDs + "\n",
                  &tldDs))
        return false;
    if (!signZone(".",
                  ". IN NS ns.rootsrv.\nns.rootsrv. IN A 127.0.0.1\ntest. IN NS ns.test.\nns.test. IN A "
                  "127.0.0.1\n" +
                      tldDs + "\n",
                  &rootDs))
        return false;
    m_rootAnchors = {rootDs.toStdString()};

    const QString d = m_dir.path();
    const QString nsdConf =
        QStringLiteral("server:\n"
                       "  ip-address: 127.0.0.1\n  port: %1\n  ip4-only: yes\n"
                       "  username: \"\"\n  chroot: \"\"\n  zonesdir: \"%2\"\n"
                       "  database: \"\"\n  zonelistfile: \"%2/zone.list\"\n"
                       "  xfrdfile: \"%2/xfrd.state\"\n  xfrdir: \"%2\"\n"
                       "  pidfile: \"%2/nsd.pid\"\n  logfile: \"%2/nsd.log\"\n"
                       "  server-count: 1\n  verbosity: 1\n"
                       "remote-control:\n  control-enable: no\n"
                       "zone:\n  name: \".\"\n  zonefile: \"root.zone.signed\"\n"
                       "zone:\n  name: \"test.\"\n  zonefile: \"test.zone.signed\"\n"
                       "zone:\n  name: \"example.test.\"\n  zonefile: \"example.test.zone.signed\"\n"
                       "zone:\n  name: \"plain.test.\"\n  zonefile: \"plain.test.zone\"\n")
            .arg(m_nsdPort)
            .arg(d);
    const QString stub = QStringLiteral("stub-zone:\n  name: \"%1\"\n  stub-addr: 127.0.0.1@%2\n");
    // Without validation there is no trust anchor: unbound passes the signatures through without
    // judging them, so that the library's own checks are what the tests see. Its built-in root hints
    // name public servers; the stub zones replace them and the namespace has no other route anyway.
    const QString validator =
        m_validation == Validation::fromTestRoot
            ? QStringLiteral("  module-config: \"validator iterator\"\n  trust-anchor: \"%1\"\n"
                             "  val-log-level: 1\n")
                  .arg(rootDs.simplified())
            : QStringLiteral("  module-config: \"iterator\"\n");
    const QString unboundConf =
        QStringLiteral(
            "server:\n"
            "  interface: 127.0.0.1\n  port: %1\n  do-ip6: no\n  do-udp: yes\n  do-tcp: yes\n"
            "  username: \"\"\n  chroot: \"\"\n  directory: \"%2\"\n  pidfile: \"%2/unbound.pid\"\n"
            "  logfile: \"%2/unbound.log\"\n  use-syslog: no\n  do-daemonize: no\n"
            "  do-not-query-localhost: no\n%3"
            "  access-control: 127.0.0.0/8 allow\n  qname-minimisation: no\n  verbosity: 1\n"
            // "test." is one of unbound's built-in empty local zones; these tests serve it.
            "  local-zone: \"test.\" nodefault\n"
            "remote-control:\n  control-enable: no\n")
            .arg(m_unboundPort)
            .arg(d)
            .arg(validator) +
        stub.arg(".").arg(m_nsdPort) + stub.arg("test.").arg(m_nsdPort) + stub.arg(kDomain).arg(m_nsdPort) +
        stub.arg(kUnsignedDomain).arg(m_nsdPort);
    if (!writeFile(m_dir.filePath("nsd.conf"), nsdConf) ||
        !writeFile(m_dir.filePath("unbound.conf"), unboundConf))
        return false;

    if (!startDaemon(m_nsd, "nsd", {"-d", "-c", m_dir.filePath("nsd.conf")}, m_nsdPort)) {
        m_error += " " + readFile(m_dir.filePath("nsd.log")).toStdString();
        return false;
    }
    if (!startDaemon(m_unbound, "unbound", {"-d", "-c", m_dir.filePath("unbound.conf")}, m_unboundPort)) {
        m_error += " " + readFile(m_dir.filePath("unbound.log")).toStdString();
        return false;
    }
    return true;
}

} // namespace qvtest
