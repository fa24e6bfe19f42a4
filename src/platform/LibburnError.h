#pragma once

#include <QString>

// The codes LibburnBurner gives DiscBurner::LastError, and a failure on its way there from one
// of the burner's parts (which cannot set LastError themselves).

enum LibburnErrorCode {
    ErrLibrary = 1,
    ErrNotActive,
    ErrNoDrive,
    ErrGrab,
    ErrMedium,
    ErrProjectType,
    ErrFolder,
    ErrFile,
    ErrName,
    ErrDuplicate,
    ErrEmpty,
    ErrNotBlank,
    ErrSpace,
    ErrImage,
    ErrBusy,
    ErrNotPrepared,
    ErrWrite,
    ErrErase,
};

struct LibburnError {
    int code = 0; // 0 when nothing failed
    QString text;

    void Set(int failure, const QString& reason) {
        code = failure;
        text = reason;
    }
};
