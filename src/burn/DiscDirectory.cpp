/*
 * Finds the Joliet supplementary descriptor among the disc's volume descriptors through the
 * caller's reader. It then reads the root folder that descriptor points to and walks the folder's
 * records, turning each plain file into a name, byte offset and size. Every length taken from the
 * disc is bounded before use, and any failure returns an error text.
 */
#include "burn/DiscDirectory.h"

#include <QByteArray>

namespace {
// Volume descriptors follow the 16-block system area of ISO 9660, so the first one lies at byte 16
// × 2048 = 32768.
constexpr qint64 FirstDescriptorBlock = 16;
// A disc lists a handful of descriptors; a damaged one could claim thousands.
constexpr int MaxDescriptors = 64;
// Descriptor type bytes: 2 marks a supplementary descriptor, which Joliet uses, and 255 ends the
// set.
constexpr unsigned char SupplementaryDescriptor = 2;
constexpr unsigned char DescriptorSetTerminator = 255;
// Positions inside a descriptor: the escape sequences at 88 and the root folder's own directory
// record at 156.
constexpr int EscapeSequencesAt = 88;
constexpr int RootRecordAt = 156;
// A root folder of tens of thousands of long names stays far below this.
constexpr qint64 MaxDirectoryBytes = 64 * 1048576;

// Offsets inside a directory record.
constexpr int RecordExtentAt = 2;
constexpr int RecordSizeAt = 10;
constexpr int RecordFlagsAt = 25;
constexpr int RecordNameLengthAt = 32;
constexpr int RecordNameAt = 33;
constexpr unsigned char DirectoryFlag = 0x02;

// Assembles the four bytes from at upwards, lowest first; callers keep at + 3 inside bytes.
quint32 LittleEndian32(const QByteArray& bytes, int at) {
    const auto byte = [&](int i) {
        return static_cast<quint32>(static_cast<uchar>(bytes[at + i]));
    };
    return byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
}

bool ReadBytes(const DiscReader& read, qint64 offset, qint64 size, QByteArray& bytes,
               QString& error) {
    // The buffer takes the requested size before the read, so the reader writes into memory it
    // owns; on failure only the reader's reason reaches error.
    bytes.resize(size);
    QString reason;
    if (read(offset, bytes.data(), size, &reason))
        return true;
    error = reason;
    return false;
}

// The three escape sequences that mark a Joliet descriptor (UCS-2 levels 1 to 3).
bool IsJoliet(const QByteArray& descriptor) {
    const QByteArray escapes = descriptor.mid(EscapeSequencesAt, 3);
    return escapes == "%/@" || escapes == "%/C" || escapes == "%/E";
}

// Joliet names are big-endian UCS-2: bytes 00 41 00 3B 00 31 give "A;1", which the cut at the last
// ';' turns into "A". An odd last byte is dropped.
QString JolietText(const QByteArray& bytes) {
    QString text;
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(static_cast<char16_t>((static_cast<uchar>(bytes[i]) << 8) |
                                                static_cast<uchar>(bytes[i + 1]))));
    const int version = text.lastIndexOf(QLatin1Char(';'));
    if (version >= 0)
        text.truncate(version);
    return text;
}

const QString Damaged = QStringLiteral("The folder of the disc is damaged.");
} // namespace

DiscDirectory ReadJolietRoot(const DiscReader& read) {
    DiscDirectory directory;
    QByteArray descriptor;
    bool found = false;
    // One block per descriptor; the loop stops at a block without the CD001 identifier, at the
    // terminator, at a Joliet descriptor, or after 64 blocks. A failed read returns with the
    // reader's reason.
    for (int i = 0; i < MaxDescriptors && !found; ++i) {
        if (!ReadBytes(read, (FirstDescriptorBlock + i) * DiscBlockBytes, DiscBlockBytes,
                       descriptor, directory.error))
            return directory;
        if (descriptor.mid(1, 5) != "CD001")
            break;
        const auto type = static_cast<uchar>(descriptor[0]);
        if (type == DescriptorSetTerminator)
            break;
        found = type == SupplementaryDescriptor && IsJoliet(descriptor);
    }
    if (!found) {
        directory.error = QStringLiteral("The disc has no Joliet folder.");
        return directory;
    }
    // The root record gives the folder's first block and its byte size; extent 20 becomes offset
    // 40960.
    const qint64 rootOffset = LittleEndian32(descriptor, RootRecordAt + RecordExtentAt) *
                              static_cast<qint64>(DiscBlockBytes);
    const qint64 rootSize = LittleEndian32(descriptor, RootRecordAt + RecordSizeAt);
    if (rootSize <= 0 || rootSize > MaxDirectoryBytes) {
        directory.error = Damaged;
        return directory;
    }
    QByteArray records;
    if (!ReadBytes(read, rootOffset, rootSize, records, directory.error))
        return directory;

    qint64 at = 0;
    while (at < rootSize) {
        const int length = static_cast<uchar>(records[static_cast<int>(at)]);
        if (length == 0) {
            // Records never cross a block: the rest of this block is padding.
            at = (at / DiscBlockBytes + 1) * DiscBlockBytes;
            continue;
        }
        const int record = static_cast<int>(at);
        // A record must reach past its name-length byte, end inside the folder and hold its whole
        // name. Otherwise the files read so far are dropped, so no partial list goes out with the
        // error.
        if (length <= RecordNameAt || at + length > rootSize ||
            RecordNameAt + static_cast<uchar>(records[record + RecordNameLengthAt]) > length) {
            directory.files.clear();
            directory.error = Damaged;
            return directory;
        }
        at += length;
        const int nameLength = static_cast<uchar>(records[record + RecordNameLengthAt]);
        const auto flags = static_cast<uchar>(records[record + RecordFlagsAt]);
        // The folder itself and its parent have one-byte names 0 and 1.
        if (nameLength <= 1 || (flags & DirectoryFlag))
            continue;
        // The offset is the extent's block number times 2048; the size is the record's 32-bit
        // field as it stands.
        directory.files.append(
            {JolietText(records.mid(record + RecordNameAt, nameLength)),
             LittleEndian32(records, record + RecordExtentAt) * static_cast<qint64>(DiscBlockBytes),
             LittleEndian32(records, record + RecordSizeAt)});
    }
    return directory;
}
