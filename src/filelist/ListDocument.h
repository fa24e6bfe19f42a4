#pragma once

#include <QByteArray>
#include <QStringList>

// File list documents (".fls"): one full path per line.

// The document's bytes: every path followed by CR LF, UTF-8 without a byte-order mark.
QByteArray ListDocumentBytes(const QStringList& paths);

// The entries of a document. A UTF-8 or UTF-16 (LE or BE) byte-order mark selects that
// encoding; otherwise UTF-8, where a line that is not valid UTF-8 is read as Latin-1
// rather than dropped. Lines end with CR LF, CR or LF; empty lines are ignored.
QStringList ParseListDocument(const QByteArray& bytes);

// At most this many entries are taken from one document; the rest are left out and said so.
constexpr qsizetype MaxListDocumentEntries = 100000;

// A document as the program takes it in.
struct ListDocumentReading {
    // False for bytes that are no text: a NUL, or more than one character in ten that is a
    // control or no character at all. Random bytes are like that; a list of names never is,
    // and a stray "/" line among them would have the whole machine searched. Entries are
    // empty then.
    bool isText = true;
    QStringList entries;   // ParseListDocument's, at most MaxListDocumentEntries of them
    qsizetype leftOut = 0; // entries past that limit
};
ListDocumentReading ReadListDocumentBytes(const QByteArray& bytes);

// "<path>" is not a file list.
QString NotAFileListText(const QString& path);
// "<path>" holds more than 100,000 files; only the first 100,000 are taken.
QString TooManyEntriesText(const QString& path);

// The first path that a document cannot hold (one with a line break in it would read back as
// several entries); empty when every path can be saved.
QString FirstUnsaveableEntry(const QStringList& paths);

// Why a document with that entry is not saved.
QString UnsaveableEntryText(const QString& entry);

// A list document is known by its extension ".fls", in any letter case.
bool IsListDocumentName(const QString& path);
