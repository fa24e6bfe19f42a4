/*
 * Keeps a stored custom frame size of the form width "x" height, with up to five digits on each
 * side. A bare "x" is refused, and anything else falls back to the catalogue default.
 */
#include "settings/StoredValues.h"

#include "profiles/Catalogue.h"

#include <QRegularExpression>

QString ValidCustomFrameSize(const QString& stored) {
    static const QRegularExpression Size(QStringLiteral("^\\d{0,5}x\\d{0,5}$"));
    if (stored != QStringLiteral("x") && Size.match(stored).hasMatch())
        return stored;
    return Catalogue::DefaultCustomFrameSize();
}
