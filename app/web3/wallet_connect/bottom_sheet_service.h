#pragma once
// The sheet queue as WalletConnect's askers see it: they describe a sheet in plain data (a dapp asking to
// connect, a signing request, an error message, the way back to the dapp) and get back what the user
// answered. The widgets are built on the other side of this interface, one sheet at a time, in the order
// asked for.

#include "core/enum_text.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace qv {

// The answer of a request sheet. A sheet closed without one (a tap outside, its timer, a message sheet)
// gives none, which every asker takes as `reject`.
enum class WCBottomSheetResult { reject, one, all };
template <> struct EnumInfo<WCBottomSheetResult> {
    static constexpr std::string_view typeName = "WCBottomSheetResult";
    static constexpr std::array<std::string_view, 3> names = {"reject", "one", "all"};
};
// "WCBottomSheetResult." and the member's name.
QString toString(WCBottomSheetResult result);
using WCSheetAnswer = std::optional<WCBottomSheetResult>;

// One detail line of a signing request ("Method", "Chain ID", a fee…).
struct WCMessageRow {
    QString label;
    QString value;
    bool operator==(const WCMessageRow&) const = default;
};

// An extra detail a request handler adds to the signing sheet: its title with the elements joined by
// ", " becomes one row; `text` and `elementActions` are not shown there.
struct WCConnectionModel {
    std::optional<QString> title;
    std::optional<QString> text;
    std::optional<QStringList> elements;
    std::optional<QMap<QString, std::function<void()>>> elementActions;

    // "WCConnectionModel(title: …, text: …, elements: […], elementActions: {…})"; absent parts read
    // "null" and each action "<action>".
    QString toString() const;
};

// What the verification of a dapp's origin said; the sheets read nothing else of it.
enum class WCVerifyValidation { VALID, INVALID, UNKNOWN, SCAM };
struct WCVerifyContext {
    WCVerifyValidation validation = WCVerifyValidation::UNKNOWN;
};

// One namespace of a proposal or session (eip155, solana): its CAIP-2 chains, CAIP-10 accounts, methods
// and events.
struct WCNamespace {
    QStringList chains;
    QStringList accounts;
    QStringList methods;
    QStringList events;
};
using WCNamespaces = QMap<QString, WCNamespace>;

// What a dapp says of itself.
struct WCDappMetadata {
    QString name;
    QString url;
    QStringList icons;
};

namespace wc_sheet {

// A dapp asks to connect: approve (one) or reject.
struct ConnectionRequest {
    // What the client can approve of the proposal; absent when it worked out none.
    std::optional<WCNamespaces> approvableNamespaces;
    WCDappMetadata proposer;
    std::optional<WCVerifyContext> verifyContext;
};

// A signature or transaction to approve (one), reject, or, for several messages, sign all (all).
struct SigningRequest {
    QString title;
    QString swipeText;
    QString dappName;
    std::optional<QString> dappIcon;
    QString method;
    QString message;
    QList<WCMessageRow> rows;
    QString walletName;
    QString address;
    std::optional<WCVerifyContext> verifyContext;
    std::optional<int> requestCount;
};

// A one-message error sheet; it closes without an answer.
struct Message {
    QString message;
    bool isError = true;
};

// After an answer to a dapp: the user may go back to it.
struct GoBack {
    bool isSuccess = false;
    QString title;
    std::optional<QString> message;
};

using Sheet = std::variant<ConnectionRequest, SigningRequest, Message, GoBack>;

} // namespace wc_sheet

class BottomSheetService {
public:
    virtual ~BottomSheetService() = default;
    // Queues the sheet; it shows at once when no other sheet is current. The wait ends with the value the
    // sheet closed with, or none; an asker may wait for it or not. `closeAfter` above 0: the sheet closes
    // by itself after that many seconds. `isModalDismissible`: a tap outside closes it.
    virtual QCoro::Task<WCSheetAnswer> queueBottomSheet(wc_sheet::Sheet sheet, int closeAfter = 0,
                                                        bool isModalDismissible = false) = 0;
    // The next queued sheet becomes current; with none queued the slot empties.
    virtual void showNext() = 0;
};

} // namespace qv
