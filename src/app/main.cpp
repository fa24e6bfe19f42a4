#include "app/AppServices.h"
#include "app/unit_Main.h"
#include "common/QtMessageBoxes.h"
#include "platform/FFDecoder.h"
#include "platform/LauncherEntryProgress.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyleFactory>

int main(int argc, char* argv[]) {
    // The toolkit takes its own options out of argv; the command line is read as given.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reelsmith"));
    QApplication::setOrganizationName(QStringLiteral("Quenvale"));
    QApplication::setApplicationVersion(QStringLiteral("6.1"));
    QApplication::setDesktopFileName(QStringLiteral("reelsmith"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QtMessageBoxes messageBoxes;
    AppServices services;
    services.messageBoxes = &messageBoxes;
    services.decoderFactory = &FFDecoder::Create;
    services.taskbarFactory = [] {
        return std::make_unique<LauncherEntryProgress>(QStringLiteral("reelsmith.desktop"));
    };
    services.pickFolder = [](QWidget* owner, const QString& title) {
        return QFileDialog::getExistingDirectory(owner, title, QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    services.programFolder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    services.arguments = arguments;

    frm_Main = new Tfrm_Main(services);
    frm_Main->setAttribute(Qt::WA_DeleteOnClose);
    frm_Main->show();
    const int result = app.exec();
    frm_Main = nullptr;
    return result;
}
