#pragma once

#include <QDialog>

class Tfrm_Main;

// The Add Files browser (placeholder until the browser lands).
class Tfrm_AddFiles : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_AddFiles(Tfrm_Main* main);
};

extern Tfrm_AddFiles* frm_AddFiles;
