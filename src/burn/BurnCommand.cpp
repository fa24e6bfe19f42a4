/*
 * Carries out Burn disc: it fills a set of burn services from the needs given at construction and
 * shows the burn window modally over the listed files.
 */
#include "burn/BurnCommand.h"

#include "burn/BurnWindow.h"
#include "filelist/FileListModel.h"

#include <utility>

BurnCommand::BurnCommand(Needs needs) : m_needs(std::move(needs)) {}

void BurnCommand::Run() const {
    // Tested again after addFiles, since that window may close with the list still empty.
    if (m_needs.files->rowCount() == 0)
        m_needs.addFiles();
    if (m_needs.files->rowCount() == 0)
        return;
    BurnServices services;
    services.messageBoxes = m_needs.messageBoxes;
    services.notifications = m_needs.notifications;
    services.taskbar = m_needs.taskbar ? m_needs.taskbar() : nullptr;
    if (m_needs.logTheme)
        services.logTheme = m_needs.logTheme();
    BurnWindow burn(m_needs.owner, *m_needs.files, services, m_needs.burnerFactory());
    burn.exec();
}
