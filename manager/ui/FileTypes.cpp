/*
 * Gives each PC entry a type name and an icon. Folders share one prepared entry, and suite files
 * of an unknown type get the application icon. Other files are typed by extension through the MIME
 * database and cached by MIME name, so later files of the same type reuse that entry.
 */
#include "FileTypes.h"

#include <QFile>
#include <QFileIconProvider>

#include "FileSelection.h"

namespace murmex::ui {

FileTypes::FileTypes() {
    QFileIconProvider icons;
    folder_ = {mime_.mimeTypeForName("inode/directory").comment(), icons.icon(QFileIconProvider::Folder)};
    volume_ = {QObject::tr("Volume"), icons.icon(QFileIconProvider::Drive)};
    mxd_ = {QObject::tr("MXD voice file"), QIcon(":/icons/app.png")};
}

const FileTypes::Type& FileTypes::Of(const std::string& fileName, bool folder) {
    if (folder) return folder_;
    const QMimeType type = mime_.mimeTypeForFile(QFile::decodeName(QByteArray::fromStdString(fileName)),
                                                 QMimeDatabase::MatchExtension);
    // The suite's own files, also where the desktop does not know their type
    // (a suite run from its build folder).
    if (type.isDefault() && views::LowerExtension(fileName) == "mxd") return mxd_;
    auto it = byMime_.find(type.name());
    if (it == byMime_.end()) {
        static const QIcon fallback = QFileIconProvider().icon(QFileIconProvider::File);
        // The icon falls back from the type's own theme icon to its generic theme icon, and then
        // to the plain file icon.
        QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
        it = byMime_.insert(type.name(), {type.comment(), icon});
    }
    return *it;
}

}  // namespace murmex::ui
