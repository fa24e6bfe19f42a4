#pragma once

#include <QString>
#include <QUrl>

// The environment variable that points the update check at another host ("host" or
// "host:port"), for a mirror or for tests.
constexpr char UpdateHostVariable[] = "REELSMITH_UPDATE_HOST";

// True when fetched names a newer version than own. Both are "major.minor"; a fetched text
// that is empty, longer than five characters, or not two whole numbers around the first dot
// is never newer.
bool IsNewerVersion(const QString& fetched, const QString& own);

// The update file on the update host; invalid when the host given in the environment does not
// form an address.
QUrl UpdateFileUrl();
// The home page of the update host, opened when the user wants the new version.
QUrl UpdateSiteUrl();
