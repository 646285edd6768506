#include "walletconnect/pairing_uri.h"

#include "sdk_oracle.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace qvwc;

namespace {

const QString kTopic = QStringLiteral("7f6e504bfad60b485450578e05678ed3e8e8c4751d3c6160be17160d63ec90f9");
const QString kKey = QStringLiteral("587d5484ce2a2a6ee3ba1962fdd7e8588e06200c46823bd18fbd67def96ad303");
// The published example of a pairing link.
const QString kExample = QStringLiteral(
    "wc:7f6e504bfad60b485450578e05678ed3e8e8c4751d3c6160be17160d63ec90f9@2?symKey="
    "587d5484ce2a2a6ee3ba1962fdd7e8588e06200c46823bd18fbd67def96ad303&methods=[wc_sessionPropose],"
    "[wc_authRequest,wc_authBatchRequest]&relay-protocol=irn&expiryTimestamp=1705667684");

QString link(const QString& query) {
    return QStringLiteral("wc:") + kTopic + QStringLiteral("@2?") + query;
}
QString keyed(const QString& more) {
    return link(QStringLiteral("relay-protocol=irn&symKey=") + kKey + more);
}

QStringList flat(const QList<QStringList>& groups) {
    QStringList all;
    for (const QStringList& g : groups)
        all += g;
    return all;
}

} // namespace

TEST(PairingUri, readsLinks) {
    struct Case {
        const char* name;
        QString uri;
        std::optional<qint64> expiry;
        QList<QStringList> methods;
        QString relayData;
    };
    const Case cases[] = {
        {"published example",
         kExample,
         1705667684,
         {{QStringLiteral("wc_sessionPropose")},
          {QStringLiteral("wc_authRequest"), QStringLiteral("wc_authBatchRequest")}},
         {}},
        {"the SDK's escaped plain list",
         keyed(QStringLiteral("&expiryTimestamp=1&methods=wc_sessionPropose%2Cwc_sessionAuthenticate")),
         1,
         {{QStringLiteral("wc_sessionPropose"), QStringLiteral("wc_sessionAuthenticate")}},
         {}},
        {"no methods, no expiry", keyed({}), std::nullopt, {}, {}},
        {"upper-case hex and relay data",
         link(QStringLiteral("relay-protocol=irn&relay-data=AB01&symKey=") + kKey.toUpper()),
         std::nullopt,
         {},
         QStringLiteral("ab01")},
        {"unknown parameters ignored", keyed(QStringLiteral("&sessionTopic=x&ua=y")), std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PairingUri uri = parsePairingUri(c.uri);
        EXPECT_EQ(uri.topic, kTopic);
        EXPECT_EQ(uri.version, 2);
        EXPECT_EQ(uri.symKey.toHex(), kKey.toLatin1());
        EXPECT_EQ(uri.relayProtocol, QStringLiteral("irn"));
        EXPECT_EQ(uri.expiryTimestamp, c.expiry);
        EXPECT_EQ(uri.methods, c.methods);
        EXPECT_EQ(uri.relayData, c.relayData);
    }
}

TEST(PairingUri, refusesHostileLinks) {
    const QString longMethods = QStringLiteral("&methods=") + QStringList(65, QStringLiteral("m")).join(u',');
    struct Case {
        QString uri;
        const char* why;
    };
    const Case cases[] = {
        {QString(), "does not start"},
        {QStringLiteral("wc:"), "no parameters"},
        {QStringLiteral("http://x?symKey=") + kKey, "does not start"},
        {QStringLiteral("wc:") + kTopic + QStringLiteral("@2"), "no parameters"},
        {QStringLiteral("wc:") + kTopic + QStringLiteral("?symKey=") + kKey +
             QStringLiteral("&relay-protocol=irn"),
         "no protocol version"},
        {QStringLiteral("wc:") + kTopic + QStringLiteral("@1?symKey=") + kKey +
             QStringLiteral("&relay-protocol=irn"),
         "version 1 is not supported"},
        {QStringLiteral("wc:") + kTopic + QStringLiteral("@x?relay-protocol=irn"), "version is not a number"},
        {QStringLiteral("wc:") + kTopic + QStringLiteral("@99999999999?relay-protocol=irn"),
         "version is not a number"},
        {QStringLiteral("wc:abc@2?relay-protocol=irn&symKey=") + kKey, "topic is not 64 hex"},
        {QStringLiteral("wc:") + kTopic.left(63) + QStringLiteral("g@2?relay-protocol=irn&symKey=") + kKey,
         "topic is not 64 hex"},
        {link(QStringLiteral("relay-protocol=irn")), "no symKey"},
        {link(QStringLiteral("symKey=") + kKey), "no relay-protocol"},
        {link(QStringLiteral("relay-protocol=irn&symKey=") + kKey.left(62)), "symKey is not 64 hex"},
        {link(QStringLiteral("relay-protocol=irn&symKey=") + kKey.left(63) + u'z'), "symKey is not 64 hex"},
        {keyed(QStringLiteral("&symKey=") + kKey), "given twice"},
        {keyed(QStringLiteral("&&x=1")), "without a name or value"},
        {keyed(QStringLiteral("&novalue")), "without a name or value"},
        {keyed(QStringLiteral("&expiryTimestamp=-1")), "expiryTimestamp is not"},
        {keyed(QStringLiteral("&expiryTimestamp=1e9")), "expiryTimestamp is not"},
        {keyed(QStringLiteral("&expiryTimestamp=9999999999999999")), "expiryTimestamp is not"},
        {keyed(QStringLiteral("&relay-data=abc")), "relay-data is not hex"},
        {keyed(QStringLiteral("&methods=[a")), "unclosed"},
        {keyed(QStringLiteral("&methods=[a][b]")), "not separated"},
        {keyed(QStringLiteral("&methods=[a],")), "not separated"},
        {keyed(QStringLiteral("&methods=[a,,b]")), "empty or overlong"},
        {keyed(QStringLiteral("&methods=a;b")), "method name with"},
        {keyed(QStringLiteral("&methods=%2")), "broken escape"},
        {keyed(QStringLiteral("&methods=%zz")), "broken escape"},
        {keyed(QStringLiteral("&methods=a%00b")), "does not belong"},
        {keyed(longMethods), "too many methods"},
        {keyed(QStringLiteral("&x=a b")), "spaces, control or non-ASCII"},
        {keyed(QStringLiteral("&x=\u00e9")), "spaces, control or non-ASCII"},
        {keyed(QStringLiteral("&x=") + QString(kMaxPairingUriLength, u'a')), "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.left(200).toStdString());
        try {
            parsePairingUri(c.uri);
            ADD_FAILURE() << "accepted";
        } catch (const WalletConnectError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::InvalidUri);
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

// Every cut of a good link and every single-character change either reads or is refused as a link.
TEST(PairingUri, cutsAndChangesNeverEscapeTheErrorType) {
    const QString good = keyed(QStringLiteral("&expiryTimestamp=1705667684&methods=[a,b],[c]"));
    const QString replacements = QStringLiteral("%@?&=[],:\u0000\u00ffa0");
    for (qsizetype i = 0; i <= good.size(); ++i) {
        QList<QString> variants{good.left(i)};
        if (i < good.size())
            for (QChar r : replacements) {
                QString changed = good;
                changed[i] = r;
                variants.append(changed);
            }
        for (const QString& v : variants) {
            try {
                const PairingUri uri = parsePairingUri(v);
                EXPECT_EQ(uri.symKey.size(), 32);
                EXPECT_EQ(uri.topic.size(), 64);
            } catch (const WalletConnectError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::InvalidUri);
            }
        }
    }
}

TEST(PairingUri, formatsWhatItReads) {
    PairingUri uri;
    uri.topic = kTopic;
    uri.symKey = QByteArray::fromHex(kKey.toLatin1());
    uri.relayProtocol = QStringLiteral("irn");
    uri.expiryTimestamp = 1705667684;
    uri.methods = {{QStringLiteral("wc_sessionPropose")},
                   {QStringLiteral("wc_authRequest"), QStringLiteral("wc_authBatchRequest")}};
    EXPECT_EQ(formatPairingUri(uri),
              QStringLiteral("wc:") + kTopic + QStringLiteral("@2?relay-protocol=irn&symKey=") + kKey +
                  QStringLiteral("&expiryTimestamp=1705667684&methods=[wc_sessionPropose],[wc_authRequest,wc_"
                                 "authBatchRequest]"));
    EXPECT_EQ(parsePairingUri(formatPairingUri(uri)), uri);
    uri.methods.clear();
    uri.expiryTimestamp.reset();
    uri.relayData = QStringLiteral("00ff");
    EXPECT_EQ(parsePairingUri(formatPairingUri(uri)), uri);
}

// The SDK reads our links as we do, and we read the SDK's links as it does.
TEST(PairingUri, agreesWithTheSdk) {
    const QString plainTopic = QString(64, u'a');
    const QString plainKey = QStringLiteral("0123456789abcdef").repeated(4);
    struct Formatted {
        QString topic, key;
        std::optional<qint64> expiry;
        QStringList methods;
    };
    const Formatted formatted[] = {
        {plainTopic,
         plainKey,
         1705667684,
         {QStringLiteral("wc_sessionPropose"), QStringLiteral("wc_sessionAuthenticate")}},
        {kTopic, kKey, std::nullopt, {}},
        {kTopic, kKey, 4102444800, {QStringLiteral("wc_sessionPropose")}},
    };
    QList<PairingUri> ours;
    {
        PairingUri a;
        a.topic = kTopic;
        a.symKey = QByteArray::fromHex(kKey.toLatin1());
        a.relayProtocol = QStringLiteral("irn");
        a.expiryTimestamp = 1767225600;
        a.methods = {{QStringLiteral("wc_sessionPropose")}, {QStringLiteral("wc_sessionAuthenticate")}};
        ours.append(a);
        a.methods.clear();
        a.expiryTimestamp.reset();
        ours.append(a);
    }
    QJsonArray requests;
    requests.append(QJsonObject{{"op", "parseUri"}, {"uri", kExample}});
    for (const PairingUri& u : ours)
        requests.append(QJsonObject{{"op", "parseUri"}, {"uri", formatPairingUri(u)}});
    for (const Formatted& f : formatted) {
        QJsonObject r{{"op", "formatUri"}, {"topic", f.topic}, {"symKey", f.key}, {"relayProtocol", "irn"}};
        if (f.expiry)
            r.insert("expiryTimestamp", double(*f.expiry));
        if (!f.methods.isEmpty())
            r.insert("methods", QJsonArray::fromStringList(f.methods));
        requests.append(r);
    }
    const QJsonArray answers = test::askSdk(requests);
    ASSERT_EQ(answers.size(), requests.size());

    // The SDK's reading splits on every comma, brackets and all; the names in order are the same.
    auto sdkNames = [](const QJsonObject& a) {
        QStringList names;
        for (const QJsonValue& v : a.value("methods").toArray())
            names.append(v.toString().remove(u'[').remove(u']'));
        return names;
    };
    QList<PairingUri> read{parsePairingUri(kExample)};
    read += ours;
    for (qsizetype i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject a = answers[i].toObject();
        ASSERT_TRUE(a.value("ok").toBool()) << a.value("error").toString().toStdString();
        EXPECT_EQ(a.value("topic").toString(), read[i].topic);
        EXPECT_EQ(a.value("version").toInt(), 2);
        EXPECT_EQ(a.value("symKey").toString(), test::hexOf(read[i].symKey));
        EXPECT_EQ(a.value("relayProtocol").toString(), read[i].relayProtocol);
        EXPECT_EQ(a.value("expiryTimestamp").isNull()
                      ? std::nullopt
                      : std::optional<qint64>(a.value("expiryTimestamp").toInteger()),
                  read[i].expiryTimestamp);
        EXPECT_EQ(sdkNames(a), flat(read[i].methods));
    }
    for (qsizetype i = 0; i < qsizetype(std::size(formatted)); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject a = answers[read.size() + i].toObject();
        ASSERT_TRUE(a.value("ok").toBool()) << a.value("error").toString().toStdString();
        const PairingUri uri = parsePairingUri(a.value("uri").toString());
        EXPECT_EQ(uri.topic, formatted[i].topic);
        EXPECT_EQ(test::hexOf(uri.symKey), formatted[i].key);
        EXPECT_EQ(uri.relayProtocol, QStringLiteral("irn"));
        EXPECT_EQ(uri.expiryTimestamp, formatted[i].expiry);
        EXPECT_EQ(flat(uri.methods), formatted[i].methods);
        // Without methods our writing of the link is the SDK's to the byte.
        if (uri.methods.isEmpty()) {
            EXPECT_EQ(formatPairingUri(uri), a.value("uri").toString());
        }
    }
}
