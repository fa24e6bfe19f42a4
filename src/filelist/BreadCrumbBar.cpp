/*
 * Builds and lays out the path bar. SetPath normalises the folder, and Rebuild then replaces every
 * button and separator with fresh ones for the root and each folder below it. PlaceParts positions
 * the parts by hand on each rebuild and each resize. It keeps the current folder and as many
 * parents as fit, with the « label standing in front for the parts left out. sizeHint adds up the
 * same button and separator widths that PlaceParts uses, so the layout asks for the width that
 * shows every part.
 */
#include "filelist/BreadCrumbBar.h"

#include <QDir>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr int Margin = 2;
constexpr int MinimumWidth = 60;
const QString Separator = QStringLiteral("\u203A");
const QString ElidedParts = QStringLiteral("\u00AB");
} // namespace

BreadCrumbBar::BreadCrumbBar(QWidget* parent) : QWidget(parent), m_elided(new QLabel(this)) {
    m_elided->setText(ElidedParts);
    m_elided->setAlignment(Qt::AlignCenter);
    m_elided->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BreadCrumbBar::SetPath(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // A repeat of the same path does nothing, unless no buttons have been built yet.
    if (clean == m_path && !m_buttons.isEmpty())
        return;
    m_path = clean;
    Rebuild();
}

void BreadCrumbBar::Rebuild() {
    // A click on a part can lead here while that button is still handling the click.
    auto retire = [](QWidget* old) {
        old->hide();
        // deleteLater rather than delete: a clicked button is destroyed only after its click
        // handler has returned, while hide takes it off screen at once.
        old->deleteLater();
    };
    std::for_each(m_buttons.begin(), m_buttons.end(), retire);
    std::for_each(m_separators.begin(), m_separators.end(), retire);
    m_buttons.clear();
    m_separators.clear();

    // Every path starts with the root part; for example "/home/a" gives folders "/", "/home",
    // "/home/a" with captions "/", "home", "a".
    m_folders = QStringList{QStringLiteral("/")};
    QStringList captions{QStringLiteral("/")};
    QString walked;
    for (const QString& part : m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += QLatin1Char('/') + part;
        m_folders.append(walked);
        captions.append(part);
    }

    for (int i = 0; i < m_folders.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setText(captions[i]);
        button->setToolTip(m_folders[i]);
        if (i == m_folders.size() - 1) {
            QFont current = button->font();
            current.setBold(true);
            button->setFont(current);
        }
        const QString folder = m_folders[i];
        connect(button, &QToolButton::clicked, this,
                [this, folder] { Q_EMIT PathClicked(folder); });
        m_buttons.append(button);

        // Every button gets a separator, the last one included, so the two lists share indexes;
        // PlaceParts keeps the last separator hidden.
        auto* separator = new QLabel(Separator, this);
        separator->setAlignment(Qt::AlignCenter);
        separator->setVisible(false);
        m_separators.append(separator);
    }
    // Tells the layout that sizeHint has changed with the new parts.
    updateGeometry();
    PlaceParts();
}

QSize BreadCrumbBar::sizeHint() const {
    int width = 2 * Margin;
    // An empty bar keeps the height it will have once it shows a path.
    int height = fontMetrics().height() + 2 * Margin;
    for (int i = 0; i < m_buttons.size(); ++i) {
        width += m_buttons[i]->sizeHint().width();
        height = qMax(height, m_buttons[i]->sizeHint().height());
        // Separators count only between buttons: n buttons add n-1 separator widths.
        if (i + 1 < m_buttons.size())
            width += m_separators[i]->sizeHint().width();
    }
    return {width, height + 2 * Margin};
}

QSize BreadCrumbBar::minimumSizeHint() const {
    // Any width down to this is allowed because PlaceParts leaves parts out; the height stays that
    // of the full bar.
    return {MinimumWidth, sizeHint().height()};
}

void BreadCrumbBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceParts();
}

void BreadCrumbBar::PlaceParts() {
    const int count = static_cast<int>(m_buttons.size());
    if (count == 0)
        return;
    const int available = width() - 2 * Margin;
    const int elidedWidth = m_elided->sizeHint().width();
    auto separatorWidth = [this](int i) { return m_separators[i]->sizeHint().width(); };

    // Walk from the current folder towards the root while the parts still fit.
    int first = count - 1;
    int used = m_buttons[first]->sizeHint().width();
    while (first > 0) {
        const int extra = m_buttons[first - 1]->sizeHint().width() + separatorWidth(first - 1);
        // Room for the « label is reserved only while some part would still be left out; taking in
        // the root itself (first-1 == 0) needs none. Example: available 100, current 40, parent 30
        // plus separator 10, reserve 15 gives 95, which fits.
        const int reserve = first - 1 > 0 ? elidedWidth : 0;
        if (used + extra + reserve > available)
            break;
        used += extra;
        --first;
    }

    int x = Margin;
    const int h = height() - 2 * Margin;
    // The label shows exactly when the root button is among the hidden parts.
    m_elided->setVisible(first > 0);
    if (first > 0) {
        m_elided->setGeometry(x, Margin, elidedWidth, h);
        x += elidedWidth;
    }
    for (int i = 0; i < count; ++i) {
        const bool shown = i >= first;
        m_buttons[i]->setVisible(shown);
        m_separators[i]->setVisible(shown && i + 1 < count);
        if (!shown)
            continue;
        // The last part takes what is left, so a very long folder name is cut, not hidden.
        const int w = i + 1 < count
                          ? m_buttons[i]->sizeHint().width()
                          : qMax(0, qMin(m_buttons[i]->sizeHint().width(), width() - Margin - x));
        m_buttons[i]->setGeometry(x, Margin, w, h);
        x += w;
        if (i + 1 < count) {
            m_separators[i]->setGeometry(x, Margin, separatorWidth(i), h);
            x += separatorWidth(i);
        }
    }
}
