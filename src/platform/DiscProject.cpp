/*
 * Holds the files of a data disc project and checks each addition before it joins the list. Add
 * needs a data-disc type, the root folder, a readable regular file, a writable name and no clash
 * with names already listed. The first failing check sets error and returns with the list
 * unchanged. Any change of type or files resets m_imageBlocks to -1. Files and ImageSpec read the
 * stored entries, and CheckBurnable checks them again before a burn.
 */
#include "platform/DiscProject.h"

#include <QFileInfo>

void DiscProject::Clear() {
    m_files.clear();
    m_imageBlocks = -1;
    m_type = ptNone;
}

void DiscProject::SetType(TProjectType type) {
    m_type = type;
    m_imageBlocks = -1;
}

void DiscProject::Add(const QString& sourcePath, const QString& destinationFolder,
                      const QString& fileName, LibburnError& error) {
    if (m_type != ptISOUDF) {
        error.Set(ErrProjectType, QStringLiteral("The project is not a data disc"));
        return;
    }
    // An empty folder, a backslash and a slash all count as the root folder.
    if (!destinationFolder.isEmpty() && destinationFolder != QStringLiteral("\\") &&
        destinationFolder != QStringLiteral("/")) {
        error.Set(ErrFolder, QStringLiteral("Files can only go to the root folder"));
        return;
    }
    const QFileInfo info(sourcePath);
    if (!info.isFile() || !info.isReadable()) {
        error.Set(ErrFile, QStringLiteral("The file cannot be read"));
        return;
    }
    if (!IsWritableName(fileName)) {
        error.Set(ErrName, QStringLiteral("The file name cannot be written to a disc"));
        return;
    }
    const QString discName = DiscName(fileName);
    // Each new name is compared with every listed one, both for equality and for a Joliet/UDF
    // collision through NamesCollide.
    for (const ProjectFile& file : m_files) {
        if (file.name == discName) {
            error.Set(ErrDuplicate,
                      QStringLiteral("A file with the same name is already on the disc"));
            return;
        }
        if (NamesCollide(file.name, discName)) {
            error.Set(ErrDuplicate, QStringLiteral("A file whose name reads the same in Joliet and "
                                                   "UDF is already on the disc"));
            return;
        }
    }
    // genisoimage would record a symbolic link as a link: the disc gets its target.
    m_files.push_back({info.canonicalFilePath(), sourcePath, discName, info.size()});
    m_imageBlocks = -1;
}

qint64 DiscProject::Size() const {
    qint64 total = 0;
    for (const ProjectFile& file : m_files)
        total += file.size;
    return total;
}

QList<TDataFile> DiscProject::Files() const {
    QList<TDataFile> files;
    for (const ProjectFile& file : m_files)
        files.append({file.sourcePath, JolietName(file.name)});
    return files;
}

void DiscProject::CheckBurnable(LibburnError& error) const {
    if (m_type != ptISOUDF) {
        error.Set(ErrProjectType, QStringLiteral("The project is not a data disc."));
        return;
    }
    if (m_files.empty()) {
        error.Set(ErrEmpty, QStringLiteral("There are no files to burn."));
        return;
    }
    for (const ProjectFile& file : m_files) {
        // Files may have vanished since Add, so each stored path is checked again; the first
        // missing one is reported.
        if (!QFileInfo(file.path).isFile()) {
            error.Set(ErrFile, QStringLiteral("File not found: ") + file.path);
            return;
        }
    }
}

IsoImageSpec DiscProject::ImageSpec(const QString& volumeLabel,
                                    const QString& applicationId) const {
    IsoImageSpec spec;
    spec.volumeLabel = volumeLabel;
    spec.applicationId = applicationId;
    for (const ProjectFile& file : m_files)
        spec.files.push_back({file.path, file.name});
    return spec;
}
