#pragma once

#include "platform/DiscBurner.h"
#include "platform/IsoImage.h"
#include "platform/LibburnError.h"

#include <QList>
#include <QString>
#include <vector>

// The data project of a burn: its type, the files for the root folder of the disc with the
// names they get there, and the image size once the project is prepared.
class DiscProject {
public:
    void Clear();
    TProjectType Type() const { return m_type; }
    void SetType(TProjectType type);

    // Takes a file for the root folder under the name it gets on the disc.
    void Add(const QString& sourcePath, const QString& destinationFolder,
             const QString& fileName, LibburnError& error);
    qint64 Size() const;
    int Count() const { return static_cast<int>(m_files.size()); }
    QList<TDataFile> Files() const;

    // Whether the project can be made into an image: a data disc of files that are still there.
    void CheckBurnable(LibburnError& error) const;
    IsoImageSpec ImageSpec(const QString& volumeLabel, const QString& applicationId) const;

    // The image size in blocks once prepared; -1 until then and after every change.
    qint64 ImageBlocks() const { return m_imageBlocks; }
    void SetImageBlocks(qint64 blocks) { m_imageBlocks = blocks; }

private:
    struct ProjectFile {
        QString path;       // what genisoimage reads
        QString sourcePath; // as the caller named it
        QString name;
        qint64 size = 0;
    };

    TProjectType m_type = ptNone;
    std::vector<ProjectFile> m_files;
    qint64 m_imageBlocks = -1;
};
