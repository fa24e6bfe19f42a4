/*
 * Runs the watch-folder command: the setup dialog, then a check of the needed settings, then
 * creating the output folder and saving the settings. It then runs the watch in a modal window
 * until that window closes. Cancelling the dialog or failing any step stops the command before the
 * watch starts.
 */
#include "watch/WatchCommand.h"

#include "common/MessageBoxes.h"
#include "settings/SettingsPanel.h"
#include "settings/SettingsStore.h"
#include "watch/WatchWindow.h"

#include <QDir>

void WatchCommand::Run() const {
    // Without a quietSeconds source, 0 is passed; QuietTimeOf treats it as out of range, so the
    // watch uses the default quiet time and logs a note.
    const int quietSeconds = m_needs.quietSeconds ? m_needs.quietSeconds() : 0;
    WatchSetupDialog setup(m_needs.owner, m_needs.pickFolder, m_needs.messageBoxes, quietSeconds);
    if (setup.exec() != QDialog::Accepted)
        return;
    const WatchTarget target = setup.Target();
    auto warn = [this](const QString& text) {
        m_needs.messageBoxes->Show(m_needs.owner, text, QStringLiteral("Warning"),
                                   MessageBoxes::Icon::Warning);
    };
    if (!m_needs.settings->NeededSettingsChosen(target.extractAudio, m_needs.owner))
        return;
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // stops the command.
    if (!QDir().mkpath(target.outputFolder)) {
        warn(QStringLiteral("Cannot create the output folder %1.").arg(target.outputFolder));
        return;
    }
    // Saving happens only after every check has passed, so a cancelled or failed command leaves
    // the stored settings as they were.
    if (m_needs.saveSettings)
        m_needs.saveSettings();
    WatchWindow window(
        m_needs.owner,
        WatchSettingsFor(*m_needs.launcher, target, m_needs.stateFolder, quietSeconds), {}, {});
    // A watch that cannot begin shows why in its log; closing the window ends it.
    window.Start();
    window.exec();
}
