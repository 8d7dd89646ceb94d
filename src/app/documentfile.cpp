#include "app/documentfile.h"

#include "model/filelimits.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <csignal>
#include <mutex>

#include <unistd.h>

namespace {

// A file-size limit (RLIMIT_FSIZE) kills a process that writes past it
// unless the signal is ignored; ignored, the write fails with EFBIG and the
// user reads why. Nothing else in the application uses the signal.
void ignoreFileSizeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

// The first list of a document that is there but of another JSON type, or
// holds something other than objects, as "<where> is not a list of
// objects"; empty when every list is one. The readers take what they do not
// understand for empty, and such a file would open empty without a word.
QString mistypedList(const QJsonObject& object, std::initializer_list<const char*> keys, const QString& where)
{
    for (const char* key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            continue;
        const QJsonArray list = value.toArray();
        if (!value.isArray()
            || std::any_of(list.begin(), list.end(), [](const QJsonValue& element) { return !element.isObject(); }))
            return QStringLiteral("\"%1\"%2 is not a list of objects").arg(QLatin1String(key), where);
    }
    return QString();
}

// The sentence for a project or diagram file whose lists are of the wrong
// JSON type (mistypedList); empty when the file has the shape it claims.
QString documentShapeFault(const QJsonObject& root)
{
    const bool project = root.value(QLatin1String("type")).toString() == QLatin1String("quill-project");
    if (!project) {
        // What names itself otherwise is refused by its type.
        const QJsonValue type = root.value(QLatin1String("type"));
        if (!type.isUndefined() && type.toString() != QLatin1String("er-diagram"))
            return QString();
        const QString fault = mistypedList(root, {"entities", "edges", "annotations"}, QString());
        return fault.isEmpty() ? fault : QStringLiteral("The diagram cannot be opened: its %1.").arg(fault);
    }
    const QJsonValue data = root.value(QLatin1String("data"));
    QString fault;
    if (!data.isUndefined() && !data.isObject())
        fault = QStringLiteral("\"data\" is not an object");
    if (fault.isEmpty())
        fault = mistypedList(data.toObject(), {"models", "mappings", "documents"}, QString());
    if (fault.isEmpty())
        fault = mistypedList(root, {"diagrams"}, QString());
    const QJsonArray models = data.toObject().value(QLatin1String("models")).toArray();
    for (qsizetype i = 0; fault.isEmpty() && i < models.size(); ++i)
        fault = mistypedList(models.at(i).toObject(),
                             {"tables", "views", "relationships", "sequences", "diagrams", "mappings", "documents"},
                             QStringLiteral(" of model %1").arg(i + 1));
    return fault.isEmpty() ? fault : QStringLiteral("The project cannot be opened: its %1.").arg(fault);
}

// The system's sentence for an errno value ("File too large", "No space
// left on device"); safe on any thread.
QString systemErrorText(int error)
{
    return qt_error_string(error);
}

// Writes every byte to the descriptor, going on after short writes and
// interruptions. 0 when all were written, else the errno of the failure.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        left -= written;
    }
    return 0;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* errorText)
{
    const auto fail = [&](const QString& reason) {
        qWarning() << "Cannot save file:" << reason;
        if (errorText)
            *errorText = reason;
        return false;
    };

    ignoreFileSizeSignal();
    // A temporary file would replace what is no regular file.
    const QString refusal = filelimits::fileRefusal(path);
    if (!refusal.isEmpty())
        return fail(refusal);

    // Unbuffered, so that the bytes go straight through the descriptor below
    // and a failure is known with the system's own reason (Qt's buffered
    // write reports a failed flush as "Unknown error").
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // A failed write leaves the old file in place: the temporary file is
    // dropped instead of committed.
    const int error = file.handle() >= 0 ? writeAll(file.handle(), bytes) : EBADF;
    if (error != 0) {
        file.cancelWriting();
        return fail(systemErrorText(error));
    }
    if (!file.commit()) {
        const int commitError = errno;
        QString reason = file.errorString();
        if ((reason.isEmpty() || reason == QLatin1String("Unknown error")) && commitError != 0)
            reason = systemErrorText(commitError);
        return fail(reason);
    }
    return true;
}

JsonFileRead readJsonObjectFile(const QString& path)
{
    JsonFileRead result;
    // A device or a pipe may never end (/dev/zero) or never begin; a file
    // beyond the limit is refused before a byte of it is read.
    const QString refusal = filelimits::fileRefusal(path, filelimits::MaxFileBytes);
    if (!refusal.isEmpty()) {
        qWarning() << "Cannot open file:" << path;
        result.errorText = refusal;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open file:" << path;
        result.errorText = QStringLiteral("Cannot open file %1: %2").arg(path, file.errorString());
        return result;
    }
    // Never more than the limit, should the file have grown since.
    const QByteArray bytes = file.read(filelimits::MaxFileBytes + 1);
    if (bytes.size() > filelimits::MaxFileBytes) {
        qWarning() << "Cannot open file:" << path;
        result.errorText = filelimits::tooLargeText(filelimits::Measure::FileBytes, file.size());
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        qWarning() << "Cannot open file:" << path;
        result.errorText = QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString());
        return result;
    }

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull() || !doc.isObject()) {
        qWarning() << "Invalid JSON file:" << path;
        if (doc.isNull())
            result.errorText = QStringLiteral("%1 is not a valid JSON file (%2 at offset %3).")
                                   .arg(path, parseError.errorString())
                                   .arg(parseError.offset);
        else
            result.errorText = QStringLiteral("%1 does not hold a project or a diagram: "
                                              "its top level is not a JSON object.")
                                   .arg(path);
        return result;
    }
    // Refused here, on the worker thread, before anything is built from it.
    const QString excess = filelimits::documentExcess(doc.object());
    if (!excess.isEmpty()) {
        qWarning() << "Cannot open file:" << path << excess;
        result.errorText = excess;
        return result;
    }
    const QString fault = documentShapeFault(doc.object());
    if (!fault.isEmpty()) {
        qWarning() << "Cannot open file:" << path << fault;
        result.errorText = fault;
        return result;
    }
    result.object = doc.object();
    result.ok = true;
    return result;
}
