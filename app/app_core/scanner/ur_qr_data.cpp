#include "app_core/scanner/ur_qr_data.h"

#include "core/qova_exception.h"

#include <QJsonArray>

#include <algorithm>

namespace qv {

namespace {

bool g_qrScannerOpen = false;

int decimal(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw FormatException(QStringLiteral("Invalid radix-10 number: \"%1\"").arg(text));
    return value;
}

// The second "/"-separated part of the whole text.
QString sequencePart(const QString& fragment) {
    const QStringList parts = fragment.split(QLatin1Char('/'));
    if (parts.size() < 2)
        throw FormatException(QStringLiteral("No sequence part in \"%1\"").arg(fragment));
    return parts[1];
}

int sequenceNumber(const QString& fragment) {
    return decimal(sequencePart(fragment).section(QLatin1Char('-'), 0, 0));
}

int sequenceTotal(const QString& part) {
    const int dash = part.indexOf(QLatin1Char('-'));
    if (dash < 0)
        throw FormatException(QStringLiteral("No total in \"%1\"").arg(part));
    return decimal(part.mid(dash + 1));
}

} // namespace

bool qrScannerOpen() {
    return g_qrScannerOpen;
}
void setQrScannerOpen(bool open) {
    g_qrScannerOpen = open;
}

QJsonObject URQRData::toJson() const {
    return QJsonObject{{QStringLiteral("tag"), tag},
                       {QStringLiteral("str"), str},
                       {QStringLiteral("progress"), progress},
                       {QStringLiteral("count"), count},
                       {QStringLiteral("error"), error},
                       {QStringLiteral("inputs"), QJsonArray::fromStringList(inputs)}};
}

URQRData URQRToURQRData(const QStringList& fragments) {
    QStringList distinct;
    for (const QString& f : fragments)
        if (!distinct.contains(f))
            distinct << f;
    // Numbers parsed up front, so that a malformed fragment fails before anything is sorted.
    std::vector<std::pair<int, QString>> keyed;
    for (const QString& f : distinct)
        keyed.emplace_back(sequenceNumber(f), f);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    URQRData data;
    for (const auto& [n, fragment] : keyed) {
        const int colon = fragment.indexOf(QLatin1Char(':'));
        const QStringList parts = fragment.mid(colon + 1).split(QLatin1Char('/'));
        data.tag = parts.value(0);
        data.count = sequenceTotal(parts.value(1));
        data.str += parts.value(2);
        data.inputs << fragment;
    }
    data.progress = data.count != 0 ? static_cast<double>(data.inputs.size()) / data.count : 0.0;
    return data;
}

} // namespace qv
