#include "inspect/InspectCommands.h"

#include "common/DesktopOpen.h"
#include "inspect/PreviewWindow.h"
#include "inspect/PropertiesDialog.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWidget>

InspectCommands::InspectCommands(Context context, QWidget* owner)
    : QObject(owner), m_context(std::move(context)), m_owner(owner) {}

void InspectCommands::Preview() {
    const std::optional<FileRow> row = m_context.rowForCommand();
    if (!row)
        return;
    PreviewWindow::Context context;
    context.messageBoxes = m_context.messageBoxes;
    context.libraryFolder = m_context.programFolder;
    context.decoderFactory = m_context.frameDecoderFactory;
    PreviewWindow window(std::move(context), m_owner);
    window.setWindowTitle(row->path());
    window.exec();
}

void InspectCommands::ShowProperties() {
    const std::optional<FileRow> row = m_context.rowForCommand();
    if (!row)
        return;
    // Lets the list repaint; user input waits, so the command cannot start twice over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    PropertiesDialog dialog(*row, m_context.frameDecoderFactory, m_context.programFolder, m_owner);
    dialog.exec();
}

void InspectCommands::Play() {
    const std::optional<FileRow> row = m_context.selectedRow();
    if (!row)
        return;
    // A local file by its path: nothing in the name can make it a web address or a command.
    OpenOnDesktop(m_context.shellOpen, *m_context.messageBoxes, m_owner,
                  QUrl::fromLocalFile(row->path()));
}
