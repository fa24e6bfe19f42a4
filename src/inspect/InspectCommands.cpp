#include "app/unit_Main.h"
#include "common/DesktopOpen.h"
#include "common/FileTypeName.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "inspect/PropertiesText.h"
#include "inspect/unit_Preview.h"
#include "inspect/unit_Properties.h"
#include "platform/FFFrameDecoder.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QUrl>

// Preview, Properties and Play look at the first selected row, in list order.

void Tfrm_Main::btn_PlayClick() {
    const QList<int> rows = SelectedRowsForCommand();
    if (rows.isEmpty())
        return;
    Tfrm_Preview::Context context;
    context.messageBoxes = Services().messageBoxes;
    context.libraryFolder = Services().programFolder;
    context.decoderFactory = &FFFrameDecoder::Create;
    frm_Preview = new Tfrm_Preview(std::move(context), this);
    frm_Preview->setWindowTitle(Files()->row(rows.constFirst()).path());
    frm_Preview->exec();
    delete frm_Preview;
    frm_Preview = nullptr;
}

void Tfrm_Main::btn_PropertiesClick() {
    const QList<int> rows = SelectedRowsForCommand();
    if (rows.isEmpty())
        return;
    const FileRow row = Files()->row(rows.constFirst());
    // Lets the list repaint; user input waits, so the command cannot start twice over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    frm_Properties = new Tfrm_Properties(this);
    frm_Properties->txt_Name->setText(row.caption);
    frm_Properties->txt_Source->setText(row.sub(SubItem::Path));
    frm_Properties->txt_Type->setText(GetFileTypeName(row.sub(SubItem::Path)));
    frm_Properties->txt_Size->setText(PropertiesSizeText(row.sizeBytes()));
    frm_Properties->txt_Duration->setText(row.sub(SubItem::DurationText));
    frm_Properties->txt_FrameRate->setText(row.sub(SubItem::FrameRate));
    frm_Properties->txt_Bitrate->setText(row.sub(SubItem::VideoBitRate));
    frm_Properties->txt_FrameSize->setText(row.sub(SubItem::FrameSize));
    frm_Properties->exec();
    delete frm_Properties;
    frm_Properties = nullptr;
}

void Tfrm_Main::Play1Click() {
    const QList<int> rows = lw_Files->SelectedRows();
    if (rows.isEmpty())
        return;
    // A local file by its path: nothing in the name can make it a web address or a command.
    OpenOnDesktop(Services().ShellOpen, *Services().messageBoxes, this,
                  QUrl::fromLocalFile(Files()->row(rows.constFirst()).path()));
}
