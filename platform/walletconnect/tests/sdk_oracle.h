#pragma once
// Runs the reference SDK under node (tests/fakes/walletconnect/crypto_oracle.cjs) on a batch of requests.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace qvwc::test {

// One answer per request, each with "ok" and the request's results or "error". A failure to run the
// oracle fails the calling test through GoogleTest and gives an empty array.
QJsonArray askSdk(const QJsonArray& requests);

QString hexOf(const QByteArray& bytes);

} // namespace qvwc::test
