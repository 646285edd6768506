#include "usb_scripted_handler.h"

#include "thp_test_peer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace qvtrezor::usbtest {

namespace {

// The turns of the event loop a close takes in the handler.
constexpr int kCloseTurns = 4;

void appendVarint(Bytes& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

void appendText(Bytes& out, std::uint32_t field, const std::string& text) {
    appendVarint(out, (std::uint64_t(field) << 3) | 2);
    appendVarint(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

Bytes padded(Bytes report) {
    report.resize(kReportSize, 0);
    return report;
}

Bytes asBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

QByteArray asByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

std::vector<Bytes> v1Reports(std::uint16_t type, const Bytes& payload) {
    Bytes first{0x3F,
                0x23,
                0x23,
                std::uint8_t(type >> 8),
                std::uint8_t(type),
                std::uint8_t(payload.size() >> 24),
                std::uint8_t(payload.size() >> 16),
                std::uint8_t(payload.size() >> 8),
                std::uint8_t(payload.size())};
    std::size_t at = std::min(payload.size(), kReportSize - first.size());
    first.insert(first.end(), payload.begin(), payload.begin() + std::ptrdiff_t(at));
    std::vector<Bytes> reports{padded(std::move(first))};
    while (at < payload.size()) {
        const std::size_t take = std::min(payload.size() - at, kReportSize - 1);
        Bytes next{0x3F};
        next.insert(next.end(), payload.begin() + std::ptrdiff_t(at),
                    payload.begin() + std::ptrdiff_t(at + take));
        reports.push_back(padded(std::move(next)));
        at += take;
    }
    return reports;
}

std::vector<Bytes> thpReports(const Bytes& frame) {
    if (frame.size() < 5)
        throw std::invalid_argument("a THP frame has a 5-byte header");
    std::size_t at = std::min(frame.size(), kReportSize);
    std::vector<Bytes> reports{padded(Bytes(frame.begin(), frame.begin() + std::ptrdiff_t(at)))};
    while (at < frame.size()) {
        const std::size_t take = std::min(frame.size() - at, kReportSize - 3);
        Bytes next{0x80, frame[1], frame[2]};
        next.insert(next.end(), frame.begin() + std::ptrdiff_t(at),
                    frame.begin() + std::ptrdiff_t(at + take));
        reports.push_back(padded(std::move(next)));
        at += take;
    }
    return reports;
}

Bytes thpFrame(std::uint8_t control, std::uint16_t channel, const Bytes& payload) {
    return thptestpeer::buildFrame(control, channel, payload);
}

Bytes featuresBody(const std::string& internalModel) {
    Bytes body;
    appendVarint(body, (2 << 3) | 0); // major_version
    appendVarint(body, 2);
    appendText(body, 44, internalModel);
    return body;
}

Bytes failureBody(int code, const std::string& message) {
    Bytes body;
    appendVarint(body, (1 << 3) | 0);
    appendVarint(body, std::uint64_t(code));
    appendText(body, 2, message);
    return body;
}

QVariantMap usbDeviceMap(const QString& identifier, const QString& productName) {
    return {{QStringLiteral("identifier"), identifier},
            {QStringLiteral("vendorId"), qint64(0x1234)},
            {QStringLiteral("productId"), qint64(0x0001)},
            {QStringLiteral("productName"), productName},
            {QStringLiteral("deviceId"), qint64(1003)},
            {QStringLiteral("deviceName"), identifier},
            {QStringLiteral("manufacturerName"), QStringLiteral("Test Maker")}};
}

ScriptedUsbTrezors::ScriptedUsbTrezors(qv::channels::BinaryMessenger& messenger)
    : m_channel(QStringLiteral("trezor_usb_transport"), &messenger) {
    m_channel.setMethodCallHandler(
        [this](const qv::channels::MethodCall& call, qv::channels::MethodResult result) {
            answer(call, std::move(result));
        });
}

ScriptedUsbTrezors::~ScriptedUsbTrezors() {
    m_channel.setMethodCallHandler({});
}

const ScriptedUsbTrezors::Device* ScriptedUsbTrezors::find(const QString& identifier) const {
    for (const Device& device : attached)
        if (device.identifier() == identifier)
            return &device;
    return nullptr;
}

void ScriptedUsbTrezors::answer(const qv::channels::MethodCall& call, qv::channels::MethodResult result) {
    calls.push_back(call);
    if (const auto error = errors.find(call.method); error != errors.end()) {
        result.error(error->second.first, error->second.second);
        return;
    }
    if (call.method == QLatin1String("close") && !replies.count(call.method)) {
        closeLater(std::move(result), kCloseTurns);
        return;
    }
    const auto scripted = replies.find(call.method);
    try {
        QVariant own = deviceAnswer(call);
        result.success(scripted != replies.end() ? scripted->second : own);
    } catch (const std::exception& e) {
        // A scripted reply stands even where the devices had nothing to say.
        if (scripted != replies.end())
            result.success(scripted->second);
        else
            result.error(QStringLiteral("device"), QString::fromUtf8(e.what()));
    }
}

void ScriptedUsbTrezors::closeLater(qv::channels::MethodResult result, int turns) {
    auto pending = std::make_shared<qv::channels::MethodResult>(std::move(result));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, pending, turns] {
            if (turns > 1) {
                closeLater(std::move(*pending), turns - 1);
                return;
            }
            record.push_back("closed " + (m_open ? m_open->toStdString() : std::string("none")));
            m_open.reset();
            m_pending.clear();
            pending->success(true);
        },
        Qt::QueuedConnection);
}

QVariant ScriptedUsbTrezors::deviceAnswer(const qv::channels::MethodCall& call) {
    const QString& method = call.method;
    const QVariantMap args = call.arguments.toMap();
    if (method == QLatin1String("getDevices")) {
        QVariantList list;
        for (const Device& device : attached)
            list.push_back(device.map);
        return list;
    }
    if (method == QLatin1String("requestPermission") || method == QLatin1String("open")) {
        const QString identifier = args.value(QStringLiteral("identifier")).toString();
        record.push_back(method.toStdString() + " " + identifier.toStdString());
        if (!find(identifier))
            return false;
        if (method == QLatin1String("open"))
            m_open = identifier;
        return true;
    }
    if (method == QLatin1String("transferOut")) {
        if (!m_open)
            throw std::runtime_error("no device is open");
        const Bytes data = asBytes(args.value(QStringLiteral("data")).toByteArray());
        written.push_back(data);
        const Device* device = find(*m_open);
        const bool versionOne = data.size() >= 9 && data[0] == 0x3F && data[1] == 0x23 && data[2] == 0x23;
        if (!versionOne) {
            record.push_back("write " + m_open->toStdString());
        } else {
            const std::uint16_t type = std::uint16_t(data[3] << 8 | data[4]);
            record.push_back("request " + m_open->toStdString() + " " + std::to_string(type));
        }
        std::vector<Bytes> reports;
        if (!scriptedAnswers.empty()) {
            reports = std::move(scriptedAnswers.front());
            scriptedAnswers.pop_front();
        } else if (device && versionOne) {
            const std::uint16_t type = std::uint16_t(data[3] << 8 | data[4]);
            if (device->kind == Kind::thpOnly)
                reports = v1Reports(3, failureBody(17, "Invalid protocol"));
            else if (type == 0 || type == 55)
                reports = v1Reports(17, featuresBody(device->internalModel));
            else
                reports = v1Reports(3, failureBody(1, "Unexpected message"));
        }
        m_pending.insert(m_pending.end(), reports.begin(), reports.end());
        return qint64(data.size());
    }
    if (method == QLatin1String("transferIn")) {
        if (m_pending.empty())
            return {};
        const Bytes report = std::move(m_pending.front());
        m_pending.pop_front();
        return asByteArray(report);
    }
    throw std::runtime_error("unknown method " + method.toStdString());
}

} // namespace qvtrezor::usbtest
