#pragma once

#include "common/LogColor.h"

#include <QList>
#include <QString>
#include <functional>

class DiscBurner;

// One row of the file list as the burn needs it.
struct BurnSource {
    QString caption; // the name on the disc
    QString path;
};

struct BurnRequest {
    QList<BurnSource> files; // in list order
    QString volumeLabel;
    bool eject = true;
};

using BurnLog = std::function<void(const QString& text, LogColor color)>;

// The project cache of a burn: 128 MiB read ahead of the drive.
constexpr qint64 BurnCacheBytes = 134217728;

// One MiB is added to the project's size in the log's data line.
constexpr qint64 ProjectSizeAllowance = 1048576;

// Did the last medium read find a disc the burner can work with?
bool DiscInserted(const DiscBurner& burner);

// The bytes a burn of these files takes as the log's data line counts them: the files that
// exist (the burn skips the others) and ProjectSizeAllowance.
qint64 BurnBytes(const QList<BurnSource>& files);

// The free space of the disc the last medium read found, in bytes (for an image file, the
// space the file can take where it goes); 0 when there is no disc or its space is unknown.
double KnownDiscSpace(const DiscBurner& burner);

// How full the disc would be after burning `bytes`.
struct DiscFill {
    bool known = false; // the disc's space is known
    bool over = false;  // the bytes do not fit
    int permille = 0;   // of the disc's space, at most 1000
    // "1.12 GB of 4.38 GB", "4.75 GB of 4.38 GB, 377 MB too much", or "1.12 GB" alone: the
    // sizes as the status line and the log count them
    QString text;
};
// discBytes: the disc's space, 0 when unknown.
DiscFill DiscFillOf(qint64 bytes, double discBytes);

// Builds the data project of a burn from the listed files and prepares it, logging each step:
// files that no longer exist are skipped silently; files the burner refuses are logged and,
// when there are any, askContinue decides whether the rest is burned. True when the
// project is prepared and the burn can start.
bool BuildBurnProject(DiscBurner& burner, const BurnRequest& request, const BurnLog& log,
                      const std::function<bool()>& askContinue);
