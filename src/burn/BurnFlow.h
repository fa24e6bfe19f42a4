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

// Builds the data project of a burn from the listed files and prepares it, logging each step:
// files that no longer exist are skipped silently; files the burner refuses are logged and,
// when there are any, askContinue decides whether the rest is burned. True when the
// project is prepared and the burn can start.
bool BuildBurnProject(DiscBurner& burner, const BurnRequest& request, const BurnLog& log,
                      const std::function<bool()>& askContinue);
