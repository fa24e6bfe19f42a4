#pragma once

#include "platform/DiscBurner.h"
#include "platform/FrameDecoder.h"
#include "platform/MediaDecoder.h"
#include "platform/MediaEncoder.h"
#include "platform/TaskbarProgress.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DesktopNotifications;
class FileManager;
class MessageBoxes;
class QUrl;
class QWidget;

// The platform seams the windows use, wired once in main() and replaced by fakes in tests.
struct AppServices {
    MessageBoxes* messageBoxes = nullptr;
    MediaDecoderFactory decoderFactory;
    // The preview's decoder, one frame at a time.
    FrameDecoderFactory frameDecoderFactory;
    std::function<std::unique_ptr<TaskbarProgress>()> taskbarFactory;
    std::function<std::unique_ptr<MediaEncoder>()> encoderFactory;
    // Whether ffmpeg takes a typed option text into a file of an extension (".mkv"): empty,
    // or ffmpeg's reason; none: every text is taken as it is.
    std::function<QString(const QString& options, const QString& extension)> checkOptions;
    // The disc burner of Burn disc, made each time its window opens.
    std::function<std::unique_ptr<DiscBurner>()> burnerFactory;
    // The folder picker: the chosen folder, or an empty text when cancelled.
    std::function<QString(QWidget* owner, const QString& title)> pickFolder;
    // The open dialog of an existing file: the chosen file, or an empty text when cancelled.
    std::function<QString(QWidget* owner, const QString& title)> pickFile;
    // The open (save false) and save dialogs of list documents: the chosen file, or an
    // empty text when cancelled.
    std::function<QString(QWidget* owner, bool save)> pickListDocument;
    // The desktop's "open" action (help file, web site, Play); true when something was launched.
    std::function<bool(const QUrl&)> ShellOpen;
    // Desktop notifications at the end of long work; none: nothing is announced.
    DesktopNotifications* notifications = nullptr;
    // "Open output folder"; none: the run window does not offer it.
    FileManager* fileManager = nullptr;
    QString programFolder; // the folder of the executable, with its resource files
    // Where runs keep their journals, to be continued after the program ended before them;
    // empty: runs keep none and no interrupted run is looked for.
    QString journalFolder;
};
