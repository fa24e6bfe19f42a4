#include "app/ProgramInfo.h"
#include "app/unit_Main.h"
#include "common/DesktopOpen.h"
#include "common/MessageBoxes.h"
#include "platform/WebData.h"
#include "update/UpdateVersion.h"

#include <QUrl>

namespace {
// The update file is a handful of characters; anything much larger is not one.
constexpr qint64 MaxUpdateFileBytes = 1024;

// Runs on the window's thread, the only one allowed to show windows.
void AskAboutNewVersion(Tfrm_Main* main, const QString& fetched) {
    if (!IsNewerVersion(fetched, QLatin1String(ProgramVersion)))
        return;
    const bool visit = main->Services().messageBoxes->AskYesNo(
        main,
        QStringLiteral("A new version is available: ") + fetched +
            QStringLiteral("\r\rDo you want to visit the download page now?"),
        QStringLiteral("Update"), MessageBoxes::Icon::Information);
    if (visit)
        OpenOnDesktop(main->Services().ShellOpen, *main->Services().messageBoxes, main,
                      UpdateSiteUrl());
}
} // namespace

// The update check started at first show. The fetch runs on its own thread and lives with the
// window, so a slow server never holds up the window or its close.
void Tfrm_Main::tmr_UpdateTimer() {
    tmr_Update.stop();
    const QUrl address = UpdateFileUrl();
    if (!address.isValid())
        return;
    auto* update = new WebData(this);
    update->setObjectName(QStringLiteral("Update"));
    update->Add(address);
    update->SetMaxBytes(MaxUpdateFileBytes);
    update->SetDataHandler(
        [this](WebData*, int, const QString& content) { AskAboutNewVersion(this, content); });
    update->Start();
}
