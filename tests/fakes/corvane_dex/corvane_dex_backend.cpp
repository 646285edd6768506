#include "corvane_dex/corvane_dex_backend.h"

#include "test_certificate.h"

namespace qv::test {

CorvaneDexBackend::CorvaneDexBackend() {
    const TestCertificate& tls = loopbackCertificate();
    useTls(tls.certificate, tls.key);
}

QString CorvaneDexBackend::host() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port());
}

void CorvaneDexBackend::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) {
    requests.append(request);
    if (onRequest)
        onRequest(request);
    const QString target = QString::fromUtf8(request.target);
    const QString path = target.left(target.indexOf(u'?') < 0 ? target.size() : target.indexOf(u'?'));
    const auto found = m_answers.constFind(path);
    if (found == m_answers.constEnd()) {
        respond(404, "application/json", R"({"reason":"no such route"})");
        return;
    }
    if (found->silent)
        return;
    if (!found->location.isEmpty()) {
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + found->location + "\r\nContent-Type: " +
                      found->contentType + "\r\nContent-Length: " + QByteArray::number(found->body.size()) +
                      "\r\nConnection: close\r\n\r\n" + found->body);
        socket->disconnectFromHost();
        return;
    }
    respond(found->status, found->contentType, found->body);
}

} // namespace qv::test
