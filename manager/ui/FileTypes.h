// Type names and icons of PC entries, from the MIME database by file name
// alone (no file is opened), cached per type.
#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>

#include <string>

namespace murmex::ui {

class FileTypes {
public:
    FileTypes();
    struct Type {
        QString name;
        QIcon icon;
    };
    const Type& Of(const std::string& fileName, bool folder);
    const Type& Volume() const { return volume_; }

private:
    QMimeDatabase mime_;
    QHash<QString, Type> byMime_;
    Type folder_;
    Type volume_;
    Type mxd_;
};

}  // namespace murmex::ui
