#pragma once

#include "common/LogColor.h"

#include <QString>
#include <functional>

// Work a run does once before its first file (asking remote computers whether they can
// take files). Its lines belong to the run's log.
class RunPreparation {
public:
    using Log = std::function<void(const QString& text, LogColor color)>;
    virtual ~RunPreparation() = default;
    // Returns at once; done follows once, with false when the run cannot go on (the reason
    // is logged by then).
    virtual void Prepare(Log log, std::function<void(bool ok)> done) = 0;
    // The run has taken up every file it can for now; the next ones wait for files under
    // way to end.
    virtual void FilesHandedOut() {}
};
