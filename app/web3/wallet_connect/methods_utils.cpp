#include "web3/wallet_connect/methods_utils.h"

#include "app_core/app_store.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "core_services/service_registry.h"
#include "l10n/texts.h"
#include "web3/wallet_connect/wallet_kit_service.h"
#include "web3/wallet_connect/wc_permissions_mapper.h"

#include <walletconnect/errors.h>
#include <walletconnect/redirect.h>
#include <walletconnect/sign_client.h>

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>

#include <chrono>

namespace qv {

bool MethodsUtils::isSessionOwnedByWallet(const std::optional<QJsonObject>& session, const QString& address) {
    if (!session || address.isEmpty())
        return false;
    const QJsonObject namespaces = session->value(QLatin1String("namespaces")).toObject();
    for (auto space = namespaces.begin(); space != namespaces.end(); ++space) {
        const QJsonArray accounts = space.value().toObject().value(QLatin1String("accounts")).toArray();
        for (const QJsonValue& account : accounts) {
            if (!account.isString())
                continue;
            const QString text = account.toString();
            // CAIP-10: namespace, chain reference and address; the address is the last field.
            if (isSameAccount(text.mid(text.lastIndexOf(QLatin1Char(':')) + 1), address))
                return true;
        }
    }
    return false;
}

bool MethodsUtils::isSameAccount(const QString& first, const QString& second) {
    const QLatin1String hexPrefix("0x");
    if (first.startsWith(hexPrefix) && second.startsWith(hexPrefix))
        return first.compare(second, Qt::CaseInsensitive) == 0;
    return first == second;
}

namespace {

// The texts of the signing sheet; a transaction is approved, anything else signed.
wc_sheet::SigningRequest approvalSheet(const QString& message, const std::optional<QString>& address,
                                       const QString& chainId, const QString& method, const QString& topic,
                                       const QString& transportType,
                                       const QList<WCConnectionModel>& extraModels,
                                       const std::optional<WCVerifyContext>& verifyContext) {
    ServiceRegistry& registry = serviceRegistry();
    const std::shared_ptr<AppStore> appStore = registry.get<AppStore>();
    const std::shared_ptr<WalletKitServiceBase> walletKit = registry.get<WalletKitServiceBase>();
    std::optional<QJsonObject> dapp;
    if (qvwc::SignClient* client = walletKit->client())
        if (const std::optional<qvwc::Session> session = client->session(topic))
            dapp = session->peerMetadata;

    wc_sheet::SigningRequest sheet;
    const bool transaction = WCPermissionsMapper::transactionMethods().contains(method);
    const S& texts = S::current();
    sheet.title = transaction ? texts.wc_approve_request_title() : texts.wc_signing_request_title();
    sheet.swipeText = transaction ? texts.wc_swipe_to_approve() : texts.wc_swipe_to_sign();
    if (!method.isEmpty())
        sheet.rows.append({texts.method(), method});
    if (!chainId.isEmpty())
        sheet.rows.append({texts.chain_id(), chainId});
    if (!transportType.isEmpty())
        sheet.rows.append({texts.transport_type(), transportType.toUpper()});
    for (const WCConnectionModel& model : extraModels)
        sheet.rows.append(
            {model.title.value_or(QString()), model.elements.value_or(QStringList()).join(u", ")});
    if (dapp) {
        sheet.dappName = dapp->value(QLatin1String("name")).toString();
        const QJsonArray icons = dapp->value(QLatin1String("icons")).toArray();
        if (!icons.isEmpty() && icons.first().isString())
            sheet.dappIcon = icons.first().toString();
    }
    sheet.method = method;
    sheet.message = message;
    if (const std::shared_ptr<WalletBase>& wallet = appStore->wallet.get())
        sheet.walletName = wallet->walletInfo() ? wallet->walletInfo()->name : QString();
    sheet.address = address.value_or(QString());
    sheet.verifyContext = verifyContext;
    return sheet;
}

QString redirectLogLine(const QString& topic, const QJsonObject& peerMetadata,
                        const std::optional<QString>& message) {
    const QJsonValue redirect = peerMetadata.value(QLatin1String("redirect"));
    const QString links =
        redirect.isObject()
            ? QString::fromUtf8(QJsonDocument(redirect.toObject()).toJson(QJsonDocument::Compact))
            : QStringLiteral("null");
    return QStringLiteral("handleRedirect topic: ") + topic + QStringLiteral(", redirect: ") + links +
           QStringLiteral(", error: ") + message.value_or(QStringLiteral("null"));
}

// The desktop hands no dapp link to the system's opener: a native link would open whatever claims its
// scheme, and the dapp's page is in the browser the user came from. The go-back sheet says so instead.
[[noreturn]] void openDappLink(const QJsonObject& peerMetadata) {
    const std::optional<QUrl> link = qvwc::dappRedirectLink(peerMetadata);
    qvwc::fail(qvwc::ErrorKind::NoRedirect,
               link ? QStringLiteral("The dapp's link is not opened on this desktop")
                    : QStringLiteral("The dapp has no link to go back to"));
}

QString openAppFailureLine(const std::exception& error) {
    return QStringLiteral("openApp: ") + QString::fromUtf8(error.what());
}

// Detached: the way back runs on its own, and whatever it fails with is only logged.
QCoro::Task<> openAppDetached(QString topic, QJsonObject peerMetadata, std::function<void()> onFailure) {
    try {
        QCoro::Task<> opening =
            MethodsUtils::openApp(std::move(topic), std::move(peerMetadata), std::move(onFailure));
        co_await std::move(opening);
    } catch (const std::exception& error) {
        printV(openAppFailureLine(error));
    }
}

QCoro::Task<> goBackDetached(std::optional<QString> message, bool success, QString title) {
    try {
        QCoro::Task<> shown = MethodsUtils::goBackModal(std::move(message), success, std::move(title));
        co_await std::move(shown);
    } catch (const std::exception& error) {
        printV(openAppFailureLine(error));
    }
}

wc_sheet::Sheet goBackSheet(const std::optional<QString>& message, bool success, const QString& title) {
    return wc_sheet::GoBack{success, title, message};
}

} // namespace

QCoro::Task<bool> MethodsUtils::requestApproval(QString message, std::optional<QString> address,
                                                QString chainId, QString method, QString topic,
                                                QString transportType, QList<WCConnectionModel> extraModels,
                                                std::optional<WCVerifyContext> verifyContext) {
    wc_sheet::SigningRequest sheet =
        approvalSheet(message, address, chainId, method, topic, transportType, extraModels, verifyContext);
    const std::shared_ptr<BottomSheetService> sheets = serviceRegistry().get<BottomSheetService>();
    QCoro::Task<WCSheetAnswer> asked = sheets->queueBottomSheet(std::move(sheet));
    const WCSheetAnswer answer = co_await std::move(asked);
    co_return answer && (*answer == WCBottomSheetResult::one || *answer == WCBottomSheetResult::all);
}

void MethodsUtils::handleRedirect(QString topic, QJsonObject peerMetadata, std::optional<QString> message,
                                  bool success) {
    printV(redirectLogLine(topic, peerMetadata, message));
    auto onFailure = [message, success] {
        [[maybe_unused]] auto shown =
            goBackDetached(message, success, success ? QObject::tr("Success") : QObject::tr("Error"));
    };
    [[maybe_unused]] auto opening =
        openAppDetached(std::move(topic), std::move(peerMetadata), std::move(onFailure));
}

QCoro::Task<> MethodsUtils::openApp(QString topic, QJsonObject peerMetadata,
                                    std::function<void()> onFailure) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    Q_UNUSED(topic);
    try {
        openDappLink(peerMetadata);
    } catch (const qvwc::WalletConnectError& error) {
        printV(openAppFailureLine(error));
        if (onFailure)
            onFailure();
    }
}

QCoro::Task<> MethodsUtils::goBackModal(std::optional<QString> message, bool success, QString title) {
    const std::shared_ptr<BottomSheetService> sheets = serviceRegistry().get<BottomSheetService>();
    QCoro::Task<WCSheetAnswer> shown =
        sheets->queueBottomSheet(goBackSheet(message, success, title), success ? 3 : 0, false);
    co_await std::move(shown);
}

qvwc::SignClient* MethodsUtils::walletKit() {
    ServiceRegistry& registry = serviceRegistry();
    if (!registry.isRegistered<WalletKitServiceBase>())
        return nullptr;
    return registry.get<WalletKitServiceBase>()->client();
}

} // namespace qv
