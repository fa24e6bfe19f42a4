/*
 * Fetches the update file in the background and compares the text it holds with this program's
 * version. When the fetched version is newer, it asks over the owner window whether to open the
 * download page. Call Start once after construction; the fetcher is parented to this object, and
 * this object is parented to the owner window.
 */
#include "update/UpdateCheck.h"

#include "common/DesktopOpen.h"
#include "common/MessageBoxes.h"
#include "platform/WebData.h"
#include "update/UpdateVersion.h"

#include <QUrl>
#include <QWidget>
#include <utility>

namespace {
// The update file is a handful of characters; anything much larger is not one.
constexpr qint64 MaxUpdateFileBytes = 1024;
} // namespace

UpdateCheck::UpdateCheck(MessageBoxes& boxes, std::function<bool(const QUrl&)> shellOpen,
                         QString ownVersion, QWidget* owner)
    : QObject(owner), m_boxes(boxes), m_shellOpen(std::move(shellOpen)),
      m_ownVersion(std::move(ownVersion)), m_owner(owner) {}

void UpdateCheck::Start() {
    const QUrl address = UpdateFileUrl();
    if (!address.isValid())
        return;
    // Parenting the fetcher to this object ties its lifetime to the check, and through it to the
    // owner window.
    auto* update = new WebData(this);
    update->setObjectName(QStringLiteral("Update"));
    update->Add(address);
    // Caps the download so an oversized reply is not taken as version text.
    update->SetMaxBytes(MaxUpdateFileBytes);
    update->SetDataHandler(
        [this](WebData*, int, const QString& content) { AskAboutNewVersion(content); });
    update->Start();
}

void UpdateCheck::AskAboutNewVersion(const QString& fetched) {
    if (!IsNewerVersion(fetched, m_ownVersion))
        return;
    const bool visit = m_boxes.AskYesNo(
        m_owner,
        QStringLiteral("A new version is available: ") + fetched +
            QStringLiteral("\r\rDo you want to visit the download page now?"),
        QStringLiteral("Update"), MessageBoxes::Icon::Information);
    if (visit)
        OpenOnDesktop(m_shellOpen, m_boxes, m_owner, UpdateSiteUrl());
}
