/*
 * Turns a RunJournal into indented JSON text and back, and works out from a journal what an
 * interrupted run still has to convert, along with the lines that ask about and announce resuming
 * it. JournalText writes the run's settings at the top level and one object per file through
 * FileObject. ReadJournal first checks the parse and the format number, then each field's type
 * through a Fields reader that keeps only the first problem, then ranges and paths, and last reads
 * the files in list order through ReadFile, stopping at the first bad one. StateNames is the one
 * table both directions use to name states.
 */
#include "jobs/RunJournal.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <cmath>
#include <utility>

namespace {
// The only mapping between a JournalState and its stored name: StateName writes with it and
// ReadFile reads with it. A state left out of the table is written with an empty name and then
// refused on reading as unknown.
constexpr std::array<std::pair<JournalState, const char*>, 5> StateNames{{
    {JournalState::Waiting, "waiting"},
    {JournalState::Running, "running"},
    {JournalState::Converted, "converted"},
    {JournalState::Failed, "failed"},
    {JournalState::Skipped, "skipped"},
}};

// A linear search of the pairs; a state with no pair gives an empty text.
QString StateName(JournalState state) {
    for (const auto& [value, name] : StateNames)
        if (value == state)
            return QLatin1String(name);
    return {};
}

// Every kind but Audio is written "video"; ReadJournal accepts only these two names, spelled
// exactly so.
QString KindName(RunKind kind) {
    return kind == RunKind::Audio ? QStringLiteral("audio") : QStringLiteral("video");
}

// Optional parts are written only when set, so reading can tell "none" apart from an empty value:
// a missing "extension" or "ownOutput" reads back as nullopt, and a missing "output" or
// "partialOutput" object as an empty path.
QJsonObject FileObject(const JournalFile& entry) {
    const RunFile& file = entry.file;
    QJsonObject object{
        {QStringLiteral("caption"), file.caption},
        {QStringLiteral("path"), file.path},
        {QStringLiteral("options"), file.options},
        {QStringLiteral("duration"), file.duration},
        {QStringLiteral("copiesAudio"), file.copiesAudio},
        {QStringLiteral("state"), StateName(entry.state)},
        {QStringLiteral("size"), entry.size},
        {QStringLiteral("modified"), entry.modifiedMs},
    };
    // Written even when the text is empty, because a present key means the file has an extension
    // of its own.
    if (file.extension)
        object.insert(QStringLiteral("extension"), *file.extension);
    if (file.output)
        object.insert(QStringLiteral("ownOutput"), *file.output);
    // The inode travels in one object with its path, because SettleFilesUnderWay compares the two
    // when the journal is read back.
    if (!entry.output.isEmpty())
        object.insert(QStringLiteral("output"),
                      QJsonObject{{QStringLiteral("path"), entry.output},
                                  {QStringLiteral("inodeBefore"), entry.outputInodeBefore}});
    if (!entry.partialOutput.isEmpty())
        object.insert(QStringLiteral("partialOutput"),
                      QJsonObject{{QStringLiteral("path"), entry.partialOutput},
                                  {QStringLiteral("size"), entry.partialSize},
                                  {QStringLiteral("modified"), entry.partialModifiedMs}});
    return object;
}

// Reads the fields of one object, each of the type it must have; the first problem met is
// kept and every later read gives the default.
class Fields {
public:
    // problem is the caller's text, shared by reference, so several Fields over nested objects of
    // one file all report into one message.
    Fields(const QJsonObject& object, QString where, QString& problem)
        : m_object(object), m_where(std::move(where)), m_problem(problem) {}

    QString Text(const char* key, bool required = true) {
        const QJsonValue value = Value(key, required);
        if (value.isUndefined())
            return {};
        if (!value.isString())
            return Wrong(key, "a text");
        return value.toString();
    }
    // An absent key gives nullopt; a present key that is not a string sets the problem and gives
    // an empty text inside the optional.
    std::optional<QString> OptionalText(const char* key) {
        if (!m_object.contains(QLatin1String(key)))
            return std::nullopt;
        return Text(key);
    }
    // Takes only a JSON number that is whole, at least minimum and no larger than the bound in the
    // code. With minimum -1, "size": -1 gives -1, "size": 2.5 fails the floor test, and a missing
    // key gives -1 with the problem set.
    qint64 Integer(const char* key, qint64 minimum) {
        const QJsonValue value = Value(key, true);
        if (value.isUndefined())
            return minimum;
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || std::floor(number) != number || number < double(minimum) ||
            number > 9007199254740992.0) {
            Wrong(key, minimum < 0 ? "a whole number" : "a whole number of at least 0");
            return minimum;
        }
        return static_cast<qint64>(number);
    }
    // A missing key sets the problem and reads false; a value that is not a bool sets the problem,
    // and toBool then gives false as well.
    bool Flag(const char* key) {
        const QJsonValue value = Value(key, true);
        if (!value.isUndefined() && !value.isBool())
            Wrong(key, "true or false");
        return value.toBool();
    }

private:
    // Once any problem is recorded, every later read returns Undefined, so each accessor falls
    // back to its default and no later read replaces the first message.
    QJsonValue Value(const char* key, bool required) {
        if (!m_problem.isEmpty())
            return QJsonValue(QJsonValue::Undefined);
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() && required)
            m_problem = QStringLiteral("%1 has no \"%2\"").arg(m_where, QLatin1String(key));
        return value;
    }
    // Returns an empty text so that Text can hand it straight back.
    QString Wrong(const char* key, const char* what) {
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("\"%1\" of %2 is not %3")
                            .arg(QLatin1String(key), m_where, QLatin1String(what));
        return {};
    }

    // Only a reference: a Fields must not outlive the object it reads, so ReadFile keeps
    // partialObject and outputObject in named locals for as long as their readers live.
    const QJsonObject& m_object;
    QString m_where;
    QString& m_problem;
};

// number is the file's 1-based place in the list and appears only in messages, as in "file 3 has
// no "path"". Returns nullopt whenever problem is set.
std::optional<JournalFile> ReadFile(const QJsonValue& value, int number, QString& problem) {
    const QString where = QStringLiteral("file %1").arg(number);
    if (!value.isObject()) {
        problem = where + QStringLiteral(" is not an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    Fields fields(object, where, problem);
    JournalFile entry;
    entry.file.caption = fields.Text("caption");
    entry.file.path = fields.Text("path");
    entry.file.options = fields.Text("options");
    entry.file.duration = fields.Integer("duration", 0);
    entry.file.extension = fields.OptionalText("extension");
    entry.file.copiesAudio = fields.Flag("copiesAudio");
    entry.file.output = fields.OptionalText("ownOutput");
    const QString state = fields.Text("state");
    entry.size = fields.Integer("size", -1);
    entry.modifiedMs = fields.Integer("modified", -1);
    // Without the key, the entry keeps its defaults (empty path, -1). When the key holds something
    // other than an object, toObject gives an empty object, and the problem is set before its
    // fields are read, so those reads add nothing.
    const QJsonValue partial = object.value(QStringLiteral("partialOutput"));
    if (!partial.isUndefined()) {
        const QJsonObject partialObject = partial.toObject();
        Fields partialFields(partialObject, where + QStringLiteral("'s partial output"), problem);
        if (!partial.isObject())
            problem = where + QStringLiteral("'s partial output is not an object");
        entry.partialOutput = partialFields.Text("path");
        entry.partialSize = partialFields.Integer("size", -1);
        entry.partialModifiedMs = partialFields.Integer("modified", -1);
    }
    // Read the same way; inodeBefore may be 0, which means nothing stood under the name.
    const QJsonValue output = object.value(QStringLiteral("output"));
    if (!output.isUndefined()) {
        const QJsonObject outputObject = output.toObject();
        Fields outputFields(outputObject, where + QStringLiteral("'s output"), problem);
        if (!output.isObject())
            problem = where + QStringLiteral("'s output is not an object");
        entry.output = outputFields.Text("path");
        entry.outputInodeBefore = outputFields.Integer("inodeBefore", 0);
    }
    // The checks of meaning below run only when every field had the type it needs.
    if (!problem.isEmpty())
        return std::nullopt;
    if (entry.file.path.isEmpty()) {
        problem = where + QStringLiteral(" names no file");
        return std::nullopt;
    }
    // A relative path would resolve against whatever working folder the reading program has, so
    // the journal could name other files than the run did.
    if (QDir::isRelativePath(entry.file.path) ||
        (entry.file.output && QDir::isRelativePath(*entry.file.output))) {
        problem = where + QStringLiteral(" is not named by a full path");
        return std::nullopt;
    }
    // The state is matched last, by its name in StateNames; any name not in the table refuses the
    // file.
    for (const auto& [known, name] : StateNames)
        if (state == QLatin1String(name)) {
            entry.state = known;
            return entry;
        }
    problem = QStringLiteral("%1 has the unknown state \"%2\"").arg(where, state);
    return std::nullopt;
}
} // namespace

// Compares field by field: every RunFile member the journal writes and every JournalFile field.
bool JournalFile::operator==(const JournalFile& other) const {
    return file.caption == other.file.caption && file.path == other.file.path &&
           file.options == other.file.options && file.duration == other.file.duration &&
           file.extension == other.file.extension && file.copiesAudio == other.file.copiesAudio &&
           file.output == other.file.output && state == other.state && size == other.size &&
           modifiedMs == other.modifiedMs && partialOutput == other.partialOutput &&
           partialSize == other.partialSize && partialModifiedMs == other.partialModifiedMs &&
           output == other.output && outputInodeBefore == other.outputInodeBefore;
}

// The start is written in UTC with milliseconds, so a journal read in another time zone gives back
// the same instant.
QByteArray JournalText(const RunJournal& journal) {
    const RunSettings& settings = journal.settings;
    QJsonArray files;
    for (const JournalFile& file : journal.files)
        files.append(FileObject(file));
    const QJsonObject object{
        {QStringLiteral("format"), RunJournal::FormatVersion},
        {QStringLiteral("program"), journal.program},
        {QStringLiteral("started"), journal.started.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("kind"), KindName(settings.kind)},
        {QStringLiteral("options"), settings.options},
        {QStringLiteral("extension"), settings.extension},
        {QStringLiteral("outputFolder"), settings.outputPath},
        {QStringLiteral("priority"), settings.priorityPosition},
        {QStringLiteral("typedOptions"), settings.typedOptions},
        {QStringLiteral("keepTracks"), settings.keepTracks},
        {QStringLiteral("keepDates"), settings.keepDates},
        {QStringLiteral("loudness"), settings.loudness},
        {QStringLiteral("filesAtOnce"), journal.filesAtOnce},
        {QStringLiteral("stallLimitMs"), journal.stallLimitMs},
        {QStringLiteral("farm"), journal.farm},
        {QStringLiteral("stopping"), journal.stopping},
        {QStringLiteral("files"), files},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// reading.journal is set only at the very end, so a caller gets either a whole journal or a
// problem; every failing step returns with only the problem set.
JournalReading ReadJournal(const QByteArray& text) {
    JournalReading reading;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        reading.problem =
            QStringLiteral("damaged at byte %1: %2").arg(error.offset).arg(error.errorString());
        return reading;
    }
    if (!document.isObject()) {
        reading.problem = QStringLiteral("not a run journal");
        return reading;
    }
    const QJsonObject object = document.object();
    const QJsonValue format = object.value(QStringLiteral("format"));
    if (!format.isDouble()) {
        reading.problem = QStringLiteral("not a run journal (it has no format number)");
        return reading;
    }
    // The number is compared as a double: 1 reads, while 2 or 1.5 is refused with both format
    // numbers named in the message.
    if (format.toDouble() != RunJournal::FormatVersion) {
        reading.problem =
            QStringLiteral("written by another version of the program (journal format %1, "
                           "this program reads format %2)")
                .arg(format.toDouble())
                .arg(RunJournal::FormatVersion);
        return reading;
    }
    // Every Fields and every ReadFile below writes straight into the reading's problem.
    QString& problem = reading.problem;
    Fields fields(object, QStringLiteral("the journal"), problem);
    RunJournal journal;
    RunSettings& settings = journal.settings;
    journal.program = fields.Text("program");
    const QString started = fields.Text("started");
    const QString kind = fields.Text("kind");
    settings.options = fields.Text("options");
    settings.extension = fields.Text("extension");
    settings.outputPath = fields.Text("outputFolder");
    settings.priorityPosition = static_cast<int>(fields.Integer("priority", 0));
    settings.typedOptions = fields.Flag("typedOptions");
    settings.keepTracks = fields.Flag("keepTracks");
    settings.keepDates = fields.Flag("keepDates");
    // Journals of earlier versions have none: their runs left the loudness as it was.
    settings.loudness = object.value(QStringLiteral("loudness")).toInt(0);
    // The minimum of 1 refuses a journal with 0 files at once; the upper bounds are checked
    // further down.
    journal.filesAtOnce = static_cast<int>(fields.Integer("filesAtOnce", 1));
    journal.stallLimitMs = static_cast<int>(fields.Integer("stallLimitMs", 0));
    journal.farm = fields.Flag("farm");
    journal.stopping = fields.Flag("stopping");
    if (!problem.isEmpty())
        return reading;
    // A text that is empty or not in ISO form gives an invalid date, and the journal is refused.
    journal.started = QDateTime::fromString(started, Qt::ISODateWithMs).toLocalTime();
    if (!journal.started.isValid()) {
        problem = QStringLiteral("\"started\" of the journal is not a date and time");
        return reading;
    }
    if (kind != KindName(RunKind::Video) && kind != KindName(RunKind::Audio)) {
        problem = QStringLiteral("the journal has the unknown kind of run \"%1\"").arg(kind);
        return reading;
    }
    settings.kind = kind == KindName(RunKind::Audio) ? RunKind::Audio : RunKind::Video;
    // Earlier versions kept the output folder as it was typed: read from another working
    // folder it would send the outputs somewhere else than the run was writing.
    if (!settings.outputPath.isEmpty() && QDir::isRelativePath(settings.outputPath)) {
        problem = QStringLiteral("its output folder \"%1\" is not a full path, so where the run "
                                 "was writing is not known")
                      .arg(settings.outputPath);
        return reading;
    }
    // Upper bounds: 1024 files at once and a stall limit of one day, 86,400,000 ms. The lower
    // bounds (1 and 0) were already enforced by Integer.
    if (journal.filesAtOnce > 1024 || journal.stallLimitMs > 24 * 60 * 60 * 1000) {
        problem = QStringLiteral("the journal's files at once or stall limit is out of range");
        return reading;
    }
    // Read outside Fields, since an array is none of its kinds; an empty array is accepted and
    // gives a journal with no files.
    const QJsonValue files = object.value(QStringLiteral("files"));
    if (!files.isArray()) {
        problem = QStringLiteral("the journal has no list of files");
        return reading;
    }
    const QJsonArray list = files.toArray();
    // One bad file refuses the whole journal, and the message names that file by its place in the
    // list.
    for (int i = 0; i < list.size(); ++i) {
        std::optional<JournalFile> file = ReadFile(list.at(i), i + 1, problem);
        if (!file)
            return reading;
        journal.files.push_back(std::move(*file));
    }
    reading.journal = std::move(journal);
    return reading;
}

// total counts every file, converted ones included. For 6 files of which 3 are Converted, files
// holds the other 3 in list order and total is 6.
JournalRest RestOf(const RunJournal& journal) {
    JournalRest rest;
    rest.total = static_cast<int>(journal.files.size());
    for (const JournalFile& entry : journal.files)
        if (entry.state != JournalState::Converted)
            rest.files.push_back(entry.file);
    return rest;
}

// Both counts come from RestOf, so with the example above the question reads "3 of 6".
QString InterruptedRunQuestion(const JournalRest& rest) {
    return QStringLiteral(
               "The last run was interrupted: %1 of %2 files were not converted. Continue it?")
        .arg(rest.files.size())
        .arg(rest.total);
}

// started is shown in local time to the minute, so two runs started within the same minute read
// alike here.
QString ResumingLine(const RunJournal& journal, const JournalRest& rest) {
    return QStringLiteral("Resuming the run of %1 (%2 of %3 files left).")
        .arg(journal.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
        .arg(rest.files.size())
        .arg(rest.total);
}
