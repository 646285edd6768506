#pragma once
// One synchronous JSON-RPC 2.0 call over HTTP, for the tests' own set-up and checks against a local node.

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <stdexcept>
#include <string>

namespace qv::test {

// The whole answer object; std::runtime_error("no answer from " + who) when none came within 60 s.
inline QJsonObject postJsonRpc(QNetworkAccessManager& network, const QUrl& url, int id, const QString& method,
                               const QJsonArray& params, const std::string& who) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                           {QStringLiteral("id"), id},
                           {QStringLiteral("method"), method},
                           {QStringLiteral("params"), params}};
    QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool finished = reply->isFinished();
    const QByteArray answer = reply->readAll();
    const auto networkError = reply->error();
    reply->deleteLater();
    if (!finished || networkError != QNetworkReply::NoError)
        throw std::runtime_error("no answer from " + who);
    return QJsonDocument::fromJson(answer).object();
}

} // namespace qv::test
