#include "ui/classic/kit/share_util.h"

#include "l10n/texts.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/kit/ui_utils.h"

#include <atomic_file/atomic_file.h>

#include <QFileInfo>
#include <QObject>

namespace qv::kit::ShareUtil {

void share(QWidget* context, const QString& text) {
    ClipboardUtil::copyToClipboard(context, text);
}

bool shareFile(QWidget* context, const QString& filePath, const QString& title) {
    const auto target = fileDialogs().saveFile(context, title.isEmpty() ? S::current().share() : title,
                                               QFileInfo(filePath).fileName());
    if (!target || target->isEmpty())
        return false;
    qvfile::copyFileAtomically(filePath, *target);
    return true;
}

bool sharePng(QWidget* context, const QByteArray& bytes, const QString& fileName, const QString& title) {
    const auto target =
        fileDialogs().saveFile(context, title.isEmpty() ? S::current().share() : title, fileName);
    if (!target || target->isEmpty())
        return false;
    qvfile::writeFileAtomically(*target, bytes);
    return true;
}

} // namespace qv::kit::ShareUtil
