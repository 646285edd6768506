#pragma once
// What each mode of the send page shows: a payment, and the four moves of the wallet's own funds between
// layers (into and out of MWEB, to and from Lightning), each with its title and help.

#include "send/send_page_params.h"

#include <QString>

#include <optional>

namespace qv::newui {

struct SendPageHelpContent {
    QString imagePath;
    QString title;
    QString description;
    QString disclaimer;
};

struct SendPageModeInfo {
    QString title;
    std::optional<QString> subtitle;
    std::optional<SendPageHelpContent> helpContent;
    bool showsAddressInput = true;
    // A page of its own, rather than a layer-two action inside a sheet.
    bool isStandalonePage = true;
};

// Built at each call, in the language active then.
SendPageModeInfo sendPageMode(SendPageModes mode);

// A text longer than 20 characters as its first 17 and "...".
QString wrapSendAmount(const QString& text);

} // namespace qv::newui
