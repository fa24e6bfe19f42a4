#pragma once

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;

// What the user typed for a run.
struct TypedCommand {
    QString options; // exactly as typed
    int format = -1; // the container, as a position in Catalogue::VideoFormats()
};

// "FFMPEG Command": the user types the whole option text of a run and picks the container.
class TypedCommandDialog : public QDialog {
    Q_OBJECT
public:
    TypedCommandDialog(QWidget* owner, const QString& options, int format);

    // Asks; nothing when the user cancels.
    static std::optional<TypedCommand> Ask(QWidget* owner, const QString& options, int format);

    TypedCommand Typed() const;

private:
    QLineEdit* m_commandEdit;
    QComboBox* m_formatBox;
};
