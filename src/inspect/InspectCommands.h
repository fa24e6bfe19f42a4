#pragma once

#include "filelist/FileRow.h"
#include "platform/FrameDecoder.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class MessageBoxes;
class QUrl;
class QWidget;

// Preview, Properties and Play of the main window's list. Each looks at the first selected
// row, in list order, and does nothing when there is none.
class InspectCommands : public QObject {
    Q_OBJECT
public:
    using RowSource = std::function<std::optional<FileRow>()>;

    struct Context {
        MessageBoxes* messageBoxes = nullptr;
        QString programFolder; // where the preview looks for the media libraries
        FrameDecoderFactory frameDecoderFactory;
        // The desktop's "open" action; true when something was launched.
        std::function<bool(const QUrl&)> shellOpen;
        // The first selected row for Preview and Properties. With none selected the owner
        // disables the toolbar commands that need a row.
        RowSource rowForCommand;
        // The first selected row for Play.
        RowSource selectedRow;
    };

    // The windows the commands open belong to owner.
    InspectCommands(Context context, QWidget* owner);

    void Preview();
    void ShowProperties();
    void Play();

private:
    Context m_context;
    QWidget* m_owner;
};
