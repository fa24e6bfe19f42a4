#include "platform/LibburnSupport.h"

#include <QByteArray>
#include <libburn/libburn.h>

// libburn declares itself inside this namespace when read as C++.
using namespace burn;

namespace {
// libburn speeds are in 1000 bytes per second; these stand for 1x.
constexpr double CdSpeedUnit = 176.4;
constexpr double DvdSpeedUnit = 1385.0;
constexpr double BdSpeedUnit = 4496.0;

constexpr int StdioProfile = 0xffff;

// burn_initialize and burn_finish are process-wide; the last burner to go shuts libburn down.
int g_libraryUsers = 0;

// libburn's message queue is process-wide; one reader keeps what the burner needs of it.
struct LibburnNews {
    QString error;            // the first message of severity SORRY or worse
    bool writerEnded = false; // libburn's write thread has said its last word
};
LibburnNews g_news;

// libburn's write thread announces its end with this message (severity DEBUG) just before it
// goes; the drive may read as idle earlier, while the thread still uses the drive.
constexpr int WriteThreadEndedCode = 0x00020178;

void ReadLibburnMessages() {
    QByteArray all("ALL");
    QByteArray sorry("SORRY");
    int sorryRank = 0;
    burn_text_to_sev(sorry.data(), &sorryRank, 0);
    char text[BURN_MSGS_MESSAGE_LEN];
    char severityName[80];
    int code = 0;
    int osErrno = 0;
    while (burn_msgs_obtain(all.data(), &code, text, &osErrno, severityName) == 1) {
        if (code == WriteThreadEndedCode)
            g_news.writerEnded = true;
        int rank = 0;
        // The first error tells the cause; later ones ("Burn run failed") only follow from it.
        if (!g_news.error.isEmpty() || burn_text_to_sev(severityName, &rank, 0) <= 0 ||
            rank < sorryRank)
            continue;
        g_news.error = QString::fromLocal8Bit(text).trimmed();
        if (osErrno != 0)
            g_news.error += QStringLiteral(" (") + qt_error_string(osErrno) + QLatin1Char(')');
    }
}

} // namespace

bool AcquireLibburn() {
    if (g_libraryUsers == 0) {
        if (!burn_initialize())
            return false;
        QByteArray queue("ALL"), print("NEVER"), prefix("reelsmith: ");
        burn_msgs_set_severities(queue.data(), print.data(), prefix.data());
        // Lets "stdio:/dev/fd/N" opened write-only act as an erasable medium (role 5) that
        // counts as written while it holds data.
        burn_allow_drive_role_4(1 | 8);
    }
    ++g_libraryUsers;
    return true;
}

void ReleaseLibburn() {
    if (--g_libraryUsers == 0)
        burn_finish();
}

QString TakeLibburnError() {
    ReadLibburnMessages();
    const QString error = g_news.error;
    g_news.error.clear();
    return error;
}

void DiscardLibburnMessages() {
    ReadLibburnMessages();
    g_news = LibburnNews();
}

bool WriteThreadEnded() {
    ReadLibburnMessages();
    return g_news.writerEnded;
}

TMediumTypeCode CodeOfProfile(int profile) {
    switch (profile) {
    case 0x08:
        return mtcCD_ROM;
    case 0x09:
        return mtcCD_R;
    case 0x0a:
        return mtcCD_RW;
    case 0x10:
        return mtcDVD_ROM;
    case 0x11:
        return mtcDVD_R;
    case 0x12:
        return mtcDVD_RAM;
    case 0x13:
        return mtcDVD_RW_RO;
    case 0x14:
        return mtcDVD_RW_SR;
    case 0x15:
    case 0x16:
        return mtcDVD_R_DL;
    case 0x1a:
        return mtcDVD_PLUS_RW;
    case 0x1b:
        return mtcDVD_PLUS_R;
    case 0x2b:
        return mtcDVD_PLUS_R_DL;
    case 0x40:
        return mtcBD_ROM;
    case 0x41:
    case 0x42:
        return mtcBD_R;
    case 0x43:
        return mtcBD_RE;
    case StdioProfile:
        return mtcImageFile;
    default:
        return mtcUnknown;
    }
}

double SpeedUnitOfProfile(int profile) {
    if (profile >= 0x08 && profile <= 0x0a)
        return CdSpeedUnit;
    if (profile >= 0x10 && profile <= 0x2b)
        return DvdSpeedUnit;
    if (profile >= 0x40 && profile <= 0x43)
        return BdSpeedUnit;
    return 0;
}
