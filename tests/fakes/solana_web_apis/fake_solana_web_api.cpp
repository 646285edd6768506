#include "solana_web_apis/fake_solana_web_api.h"

#include "test_certificate.h"

#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace qv::test {

namespace {

QByteArray json(const QJsonArray& value) {
    return QJsonDocument(value).toJson(QJsonDocument::Compact);
}

QByteArray json(const QJsonObject& value) {
    return QJsonDocument(value).toJson(QJsonDocument::Compact);
}

QByteArray message(const char* text) {
    return json(QJsonObject{{QStringLiteral("message"), QString::fromLatin1(text)}});
}

} // namespace

FakeSolanaWebApi::FakeSolanaWebApi(QString key) : m_key(std::move(key)) {
    const TestCertificate& certificate = loopbackCertificate();
    useTls(certificate.certificate, certificate.key);
}

QString FakeSolanaWebApi::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

int FakeSolanaWebApi::requestsTo(const QString& pathPrefix) const {
    int count = 0;
    for (const auto& request : requests)
        count += QString::fromUtf8(request.target).startsWith(pathPrefix) ? 1 : 0;
    return count;
}

void FakeSolanaWebApi::answerNft(const Respond& respond, const Document& answer) {
    ++m_nftAnswered;
    respond(answer.status, "application/json", answer.body);
}

void FakeSolanaWebApi::releaseNftAnswers() {
    std::vector<std::pair<Respond, Document>> held;
    held.swap(m_heldNft);
    for (const auto& [respond, answer] : held)
        answerNft(respond, answer);
}

void FakeSolanaWebApi::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) {
    requests.push_back(request);
    const QUrl url(QString::fromUtf8(request.target));
    const QStringList parts = url.path().split(u'/', Qt::SkipEmptyParts);
    if (request.method != "GET") {
        respond(405, "application/json", message("Method not allowed"));
        return;
    }
    if (const auto nft = nftAnswers.find(url.path()); nft != nftAnswers.end()) {
        if (request.headers.value("x-api-key") != m_key.toUtf8()) {
            respond(401, "application/json", message("Token is invalid format"));
            return;
        }
        nftArrivals.push_back({url.path(), m_nftAnswered});
        ++m_nftArrived;
        maxNftInFlight = std::max(maxNftInFlight, nftInFlight());
        // A copy: the test may change the table before a held or delayed answer goes out.
        const Document answer = nft->second;
        if (holdNftAnswers)
            m_heldNft.emplace_back(std::move(respond), answer);
        else if (nftLatency)
            QTimer::singleShot(int(nftLatency->count()), Qt::PreciseTimer, this,
                               [this, respond, answer] { answerNft(respond, answer); });
        else
            answerNft(respond, answer);
        return;
    }
    const bool tokenApi = parts.size() == 4 &&
                          (parts[0] == QLatin1String("token") || parts[0] == QLatin1String("account")) &&
                          parts[1] == QLatin1String("mainnet");
    if (tokenApi) {
        if (tokenApiStatus) {
            respond(*tokenApiStatus, "application/json", message("Unavailable"));
            return;
        }
        if (request.headers.value("x-api-key") != m_key.toUtf8()) {
            respond(401, "application/json", message("Token is invalid format"));
            return;
        }
        if (parts[0] == QLatin1String("token") && parts[3] == QLatin1String("metadata")) {
            const auto found = metadata.find(parts[2]);
            if (found == metadata.end())
                respond(404, "application/json", message("Token not found"));
            else
                respond(200, "application/json", json(found->second));
            return;
        }
        if (parts[0] == QLatin1String("account") && parts[3] == QLatin1String("tokens")) {
            const auto found = walletTokens.find(parts[2]);
            respond(200, "application/json",
                    json(found == walletTokens.end() ? QJsonArray() : found->second));
            return;
        }
    }
    if (url.path() == QLatin1String("/tokens/v2/search")) {
        const auto found = search.find(QUrlQuery(url).queryItemValue(QStringLiteral("query")));
        respond(200, "application/json", json(found == search.end() ? QJsonArray() : found->second));
        return;
    }
    const auto document = documents.find(url.path());
    if (document == documents.end()) {
        respond(404, "text/plain", "not found");
        return;
    }
    if (document->second.location) {
        // The answer helper writes no further headers: a redirect is written here.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(document->second.status) + " Found\r\n";
        out += "Location: " + *document->second.location + "\r\n";
        out += "Content-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(out);
        socket->disconnectFromHost();
        return;
    }
    respond(document->second.status, "application/json", document->second.body);
}

} // namespace qv::test
