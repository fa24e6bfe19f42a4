#pragma once

#include "platform/MediaDecoder.h"
#include "platform/TaskbarProgress.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class MessageBoxes;

// The platform seams the windows use, wired once in main() and replaced by fakes in tests.
struct AppServices {
    MessageBoxes* messageBoxes = nullptr;
    MediaDecoderFactory decoderFactory;
    std::function<std::unique_ptr<TaskbarProgress>()> taskbarFactory;
    QString programFolder; // the folder of the executable, with its resource files
    QStringList arguments; // the program's own argument vector, as the system passed it
};
