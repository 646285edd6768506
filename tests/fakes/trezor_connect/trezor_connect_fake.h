#pragma once
// Trezor Connect outside the app, behind the browser the app opens links with: it records each deep
// link, checks its layout, method and parameters as Trezor Connect reads them, and answers through the
// app's incoming-link socket with the test's response (a payload, a refusal) or never.

#include "core/link_opener.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qv::test {

class FakeTrezorConnectService {
public:
    struct Opened {
        QString base;
        QString method;
        QJsonObject params;
        QString callback;
        QString appName;
    };
    // The response JSON for an opened link; nothing to never answer.
    using Answer = std::function<std::optional<QByteArray>(const Opened&)>;

    explicit FakeTrezorConnectService(QString socketPath) : m_socketPath(std::move(socketPath)) {}

    // The browser the app opens the links with.
    UrlOpener opener();

    static QByteArray success(const QJsonValue& payload);
    static QByteArray refusal(const QString& error);

    Answer answer;
    std::vector<Opened> opened;
    // What was wrong with the links, one text per fault; empty when all were as Trezor Connect wants.
    QStringList problems;

private:
    void check(const Opened& link);
    void send(const QString& callbackLink);

    QString m_socketPath;
};

} // namespace qv::test
