#pragma once

#include "filelist/FileRow.h"
#include "platform/MediaDecoder.h"

#include <optional>

// What one probe of a file yields, ready to become a row.
struct ProbedFile {
    QString path;
    qint64 size = 0;
    TFileStreamInfo fileInfo;
    // Present only when stream 0 is a real video stream.
    std::optional<TVideoStreamInfo> video;
    SourceFacts source;
};

// The list row for a probed file. mimeType is the desktop's icon for the file's type.
FileRow BuildFileRow(const ProbedFile& probed, const QString& mimeType);

// Probes an opened file: reads the decoder's values for BuildFileRow.
ProbedFile ReadProbedFile(const MediaDecoder& decoder, const QString& path, qint64 size);
