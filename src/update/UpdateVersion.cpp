/*
 * Compares "major.minor" version texts and builds addresses on the update host. The host comes
 * from the environment variable, or MakerHost when the variable is empty. Each address is plain
 * http with a fixed path, and becomes an empty QUrl when the host text would add anything beyond a
 * host and port. A version is split at its first dot, and both sides must be digits only.
 */
#include "update/UpdateVersion.h"

#include "common/ProgramIdentity.h"

#include <optional>
#include <utility>

namespace {
// The update file holds "major.minor" and nothing else.
constexpr int MaxVersionLength = 5;

// Empty text, or any non-digit including a sign or a space, gives no number; "07" gives 7.
std::optional<int> WholeNumber(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "2.10" gives (2, 10); "2" has no dot and fails; "2.1.3" fails because the minor part "1.3" holds
// a dot.
std::optional<std::pair<int, int>> SplitVersion(const QString& text) {
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const std::optional<int> major = WholeNumber(QStringView(text).left(dot));
    const std::optional<int> minor = WholeNumber(QStringView(text).mid(dot + 1));
    if (!major || !minor)
        return std::nullopt;
    return std::make_pair(*major, *minor);
}

QUrl HostUrl(const QString& path) {
    QString host = qEnvironmentVariable(UpdateHostVariable).trimmed();
    if (host.isEmpty())
        host = QLatin1String(MakerHost);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // StrictMode makes malformed authority text leave the URL invalid rather than be tolerantly
    // repaired.
    url.setAuthority(host, QUrl::StrictMode);
    url.setPath(path);
    // Only a host and a port: anything else would change where the request goes.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return QUrl();
    return url;
}
} // namespace

bool IsNewerVersion(const QString& fetched, const QString& own) {
    if (fetched.isEmpty() || fetched.size() > MaxVersionLength)
        return false;
    const auto theirs = SplitVersion(fetched);
    const auto ours = SplitVersion(own);
    if (!theirs || !ours)
        return false;
    // Numbers are compared, not text: fetched "2.10" against own "2.9" has equal majors and 10 >
    // 9, so it is newer.
    return theirs->first > ours->first ||
           (theirs->first == ours->first && theirs->second > ours->second);
}

QUrl UpdateFileUrl() {
    return HostUrl(QStringLiteral("/upd_converter.ini"));
}

QUrl UpdateSiteUrl() {
    return HostUrl(QStringLiteral("/"));
}
