#pragma once
// Where this installation came from, as the swap services' clients report it. This desktop build is
// never installed by the Android store, so the answer is always the project's own releases.

#include "core/enum_text.h"

#include <QCoroTask>
#include <QString>

namespace qv {

enum class DistributionType { github, googleplay };
template <> struct EnumInfo<DistributionType> {
    static constexpr std::string_view typeName = "DistributionType";
    static constexpr std::array<std::string_view, 2> names = {"github", "googleplay"};
};

class DistributionInfo {
public:
    // Holds nothing: a new one on each call.
    static DistributionInfo instance() { return DistributionInfo(); }

    // Whether the Android store installed the program; no such installer exists on this platform.
    QCoro::Task<bool> isInstalledFromPlayStore() const;
    // "googleplay" when the store installed the program, else "github".
    QCoro::Task<QString> getDistributionPath() const;
};

} // namespace qv
