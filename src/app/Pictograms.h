#pragma once

#include <QIcon>

// The toolbar's pictograms, in the order of the toolbar buttons.
enum class Pictogram {
    Convert = 0,
    Command,
    Extract,
    Burn,
    Add,
    Paste,
    Preview,
    Properties,
    Remove,
};

QIcon PictogramIcon(Pictogram pictogram);
QIcon ProgramIcon();
