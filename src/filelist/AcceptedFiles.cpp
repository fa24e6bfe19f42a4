/*
 * Checks a file's name against the program's accepted video extensions and reads its size from the
 * file system.
 */
#include "filelist/AcceptedFiles.h"

#include <QFileInfo>
#include <QStringList>

const QString AcceptedMaskText = QStringLiteral(
    "*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.FLV;*.M2TS;*.M4V;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;"
    "*.MTS;*.NSV;*.OGM;*.OGV;*.RM;*.RMVB;*.TP;*.TS;*.VOB;*.WEBM;*.WMV;");

bool PassesExtensionTest(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // Whole masks only: a part of one (".MP" of ".MP4") is no extension of ours.
    static const QStringList masks = AcceptedMaskText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Only the text from the last dot counts: "clip.mkv.mp4" gives "*.mp4" and matches, while
    // "clip.mp4.zip" does not.
    return masks.contains(QLatin1Char('*') + name.mid(dot), Qt::CaseInsensitive);
}

qint64 FileSizeOf(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}
