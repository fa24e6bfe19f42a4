#pragma once

#include "platform/FrameDecoder.h"

#include <QDialog>
#include <QString>
#include <QStringList>

struct FileRow;
class QLabel;

// The read-only properties window of one file of the list: what the list holds about it,
// what the desktop knows of its type, and the file's streams as the decoder finds them
// (none when it cannot open the file). Every value is there whole, to be selected and copied.
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(const FileRow& row, const FrameDecoderFactory& decoderFactory,
                     const QString& libraryFolder, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddStreams(const QList<TStreamInfo>& streams, const QStringList& texts);
    void ShowIcon();

    QLabel* m_icon;
    QString m_name;
    QString m_path;
    int m_extraWidth = 0; // beyond the window's usual width, for the widest value
    bool m_shown = false;
};
