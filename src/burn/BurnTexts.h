#pragma once

#include "platform/DiscBurner.h"

#include <QString>
#include <QTime>

// The texts and formats of the burn disc window, its log and its helper windows.

namespace BurnText {
inline const QString ErrorCaption = QStringLiteral("Error");
inline const QString WarningCaption = QStringLiteral("Warning");
inline const QString Initialization = QStringLiteral("Initialization...");
inline const QString DevicesFound = QStringLiteral("Devices found:");
// On Linux a drive that is there but cannot be opened is not listed at all: both texts name
// the usual cause, the user missing from the "cdrom" group.
inline const QString NoDrive = QStringLiteral(
    "Unable to detect CD/DVD/Blu-ray drive.\r\rIf a drive is connected, your user needs read "
    "and write access to it: on Debian, membership of the \"cdrom\" group.");
inline const QString NoDisc = QStringLiteral("Disc is not inserted.");
inline const QString AddingFiles = QStringLiteral("Adding files...");
inline const QString ContinueQuestion =
    QStringLiteral("Some files were not added. Would you like to continue with burning?");
inline const QString BurningDisc = QStringLiteral("Burning disc...");
inline const QString EraseQuestion = QStringLiteral(
    "Are you sure you want to erase the disc?\rErasing will remove all information from the disc.");
inline const QString ErasingDisc = QStringLiteral("Erasing disc...");
inline const QString ClosingTrack = QStringLiteral("Closing track...");
inline const QString Success = QStringLiteral("Success!");
inline const QString Failure = QStringLiteral("Error!");
// The desktop notification at the end of a burn or an erase; a failure's reason follows.
inline const QString Burned = QStringLiteral("The disc was burned.");
inline const QString BurnFailed = QStringLiteral("The disc was not burned: ");
inline const QString BurnedAndVerified =
    QStringLiteral("The disc was burned and equals its files.");
inline const QString NotVerified = QStringLiteral("The disc was burned, but: ");
inline const QString Erased = QStringLiteral("The disc was erased.");
inline const QString EraseFailed = QStringLiteral("The disc was not erased: ");
// Labels of the burning and erasing windows; the trailing blank is part of them.
inline const QString BurningLabel = QStringLiteral("Burning disc... ");
inline const QString ClosingLabel = QStringLiteral("Closing track... ");
inline const QString ErasingLabel = QStringLiteral("Erasing disc... ");
inline const QString ReadingDrives = QStringLiteral("Initialization, please wait...");
inline const QString ReadingDisc = QStringLiteral("Getting disc information...");
inline const QString VerifyData = QStringLiteral("Verify written data");
inline const QString VerifyingDisc = QStringLiteral("Verifying written data...");
inline const QString VerifyingLabel = QStringLiteral("Verifying data... ");
inline const QString Verified = QStringLiteral("Verified");
inline const QString VerifyCancelled = QStringLiteral("Verification cancelled by user.");
} // namespace BurnText

// The drives are there but this user may not open them.
QString NoDriveAccessText(const QStringList& drives);

// The medium's type as the log shows it; both kinds of DVD-RW read "DVD-RW".
QString MediumName(const TMediumInfo& medium);

// Bytes as "1,024 MB" up to 1 GiB inclusive, "1.00 GB" above.
QString LogSizeText(double bytes);

// "Data: 2 files, 13 MB" (singular "file" for one).
QString DataLine(int count, qint64 bytes);

// "Disc: DVD+R, 4.38 GB"
QString DiscLine(const TMediumInfo& medium);

// The time in the locale's long time format, without a time zone.
QString LongTimeText(const QTime& time);

// "[" + long time + "] "
QString TimeStamp(const QTime& time);

// "<burner's reason>... <path>"
QString RefusedFileLine(const QString& reason, const QString& path);

// The warning for a file that ISO 9660 cannot hold whole.
QString LargeFileLine(const QString& path);

// Files above this size are whole only in the disc's UDF tree.
constexpr qint64 LargestIso9660File = 0xFFFFFFFFLL;

// "Written: 12 of 345 MB"
QString WrittenText(double bytesWritten, double imageSize);

// "Read: 12 of 345 MB"
QString ReadText(double bytesRead, double total);

// The last line of a verification: "Verification passed: 2 of 2 files identical." or
// "Verification failed: 1 of 2 files differ."
QString VerifyEndLine(int files, int failed);

// The burning window's elapsed time "hh:nn:ss" and the erasing window's "nn:ss".
QString BurnElapsedText(int seconds);
QString EraseElapsedText(int seconds);
