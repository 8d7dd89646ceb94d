/*
 * Drives File > Import from Database through a real MainWindow, with DialogHooks standing in for
 * the import dialog, the message boxes and the save dialog. answerDialog and saveAnswer must be
 * set before triggerImport: the exec hook records what the dialog showed into `shown`, then fills
 * the dialog in and presses Ok. Most tests point the Python field at /bin/sh and the script field
 * at a file written by fake(), so the "inspector" prints a chosen JSON schema or fails in a chosen
 * way. waitForEnd polls until both the progress dialog and the SchemaImporter are gone, after
 * which results are read from the scene, the status bar, `messages`, `saveCaptions` and the saved
 * file through ImportedProject. processAlive reads /proc to prove that started processes are
 * ended.
 */
#include "common/testmain.h"
#include "app/dialoghooks.h"
#include "app/mainwindow.h"
#include "app/thememanager.h"
#include "dbimport/dbimportdialog.h"
#include "dbimport/schemaimporter.h"
#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "diagram/erview.h"
#include "model/filelimits.h"

#include "common/importedproject.h"
#include "common/mainwindowparts.h"
#include "common/testfiles.h"
#include "common/viewportmouse.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QFile>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// File > Import from Database in the main window, with the real inspector
// on a CSV folder and with fake inspectors for every other outcome.
namespace {

// One message box the window raised, other than the Unsaved Changes question, which the hooks
// answer without recording.
struct Message
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// Reads /proc/<pid>/stat; the state letter sits two characters after the last ')', because the
// command name in parentheses may itself hold spaces or ')'. For "1234 (sleep) S ..." the last ')'
// is at index 11 and the state is 'S' at 13, so the process is alive. Zombie 'Z' and dead 'X'
// count as ended, as do a missing file and pid ≤ 0.
bool processAlive(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = status.readAll();
    // The bounds check keeps close + 2 inside the text before that character is read.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && close + 2 < text.size() && text.at(close + 2) != 'Z' && text.at(close + 2) != 'X';
}

} // namespace

// Each test gets a new MainWindow; the temporary folder, and every script and JSON file written to
// it, lasts for the whole test case.
class TestImportDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void csvFolderBecomesProject();
    void saveDeclinedLeavesNoFile();
    void dialectFollowsInspector_data();
    void dialectFollowsInspector();
    void failureShowsOneBox_data();
    void failureShowsOneBox();
    void progressAndCancel();
    void endlessOutputStopsImport();
    void importLeavesNoProcessBehind_data();
    void importLeavesNoProcessBehind();
    void valuesNeverTakenForOptions();
    void nextDialogStartsAfresh();
    void browseButtonsShowTheirDots();
    void lookingAtASavedImportChangesNothing();
    void statusBarTellsWhatWasLeftOut();
    void manyForeignKeysBetweenTwoTables();

private:
    // Answers the import dialog: accepted with these values (and the line
    // edits named in `fields`), or cancelled when python is empty. What the
    // dialog showed when it opened goes to `shown`.
    void answerDialog(const QString& python, const QString& script, const QString& code,
                      const QString& csvFolder = QString(), const QMap<QString, QString>& fields = {});
    // A /bin/sh fake inspector in the temporary folder.
    QString fake(const QString& name, const QByteArray& body);
    void triggerImport();
    // Waits until the import has ended (no progress dialog, no importer).
    bool waitForEnd(int timeout = 60000);
    QString shownFileName() const;
    QComboBox* dialectCombo() const;

    // Made in init() and destroyed in cleanup(), after any running import has gone idle.
    std::unique_ptr<MainWindow> window;
    QTemporaryDir dir;
    QList<Message> messages;
    // Each entry is "caption | filter" for one save dialog that was asked for.
    QStringList saveCaptions;
    // Returned by the save hook; empty means the save dialog was declined.
    QString saveAnswer;
    // Filled by the exec hook each time the import dialog opens: line edits by object name, plus
    // "port" and "dialect".
    QMap<QString, QString> shown;
};

// Unlike the image-import test, no message handler is installed; the outcome is read from the
// boxes, the scene and the saved files.
void TestImportDatabase::initTestCase()
{
    ThemeManager::instance().setTheme(ThemeKind::Light);
    QVERIFY(dir.isValid());
}

// Unsaved Changes is answered with Discard and not recorded, so an import over an edited window
// goes ahead and leaves `messages` free of that question. Every other box is recorded and answered
// with Ok.
void TestImportDatabase::init()
{
    messages.clear();
    saveCaptions.clear();
    saveAnswer.clear();
    DialogHooks::setMessageHook([this](QMessageBox::Icon icon, QWidget*, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        if (title == QLatin1String("Unsaved Changes"))
            return QMessageBox::Discard;
        messages.append({icon, title, text});
        return QMessageBox::Ok;
    });
    DialogHooks::setSaveFileNameHook([this](QWidget*, const QString& caption, const QString&, const QString& filter) {
        saveCaptions << caption + QStringLiteral(" | ") + filter;
        return saveAnswer;
    });
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Waits for idle first so that a running import or pending work ends before the window is
// destroyed. resetHooks also removes the exec hook left behind by answerDialog.
void TestImportDatabase::cleanup()
{
    QVERIFY(waitUntilIdle(window.get()));
    window.reset();
    DialogHooks::resetHooks();
}

// The hook copies its arguments by value, because it runs later, when triggerImport makes the
// window execute the dialog. Any dialog other than DbImportDialog is rejected at once.
void TestImportDatabase::answerDialog(const QString& python, const QString& script, const QString& code,
                                      const QString& csvFolder, const QMap<QString, QString>& fields)
{
    DialogHooks::setExecHook([=](QDialog* dialog) {
        auto* importDialog = qobject_cast<DbImportDialog*>(dialog);
        if (!importDialog)
            return int(QDialog::Rejected);
        // `shown` is filled before anything is changed, so it records the values the dialog opened
        // with. Only line edits whose object name ends in "Edit" are kept.
        shown.clear();
        for (const QLineEdit* edit : importDialog->findChildren<QLineEdit*>())
            if (edit->objectName().endsWith(QLatin1String("Edit")))
                shown.insert(edit->objectName(), edit->text());
        // The first spin box found is taken as the port, and the first combo box found as the
        // dialect.
        shown.insert(QStringLiteral("port"), QString::number(importDialog->findChild<QSpinBox*>()->value()));
        shown.insert(QStringLiteral("dialect"), importDialog->findChild<QComboBox*>()->currentData().toString());
        // With an empty python argument the dialog is only inspected, then rejected, so no import
        // starts.
        if (python.isEmpty())
            return int(QDialog::Rejected);
        importDialog->findChild<QLineEdit*>(QStringLiteral("pythonEdit"))->setText(python);
        importDialog->findChild<QLineEdit*>(QStringLiteral("scriptEdit"))->setText(script);
        auto* combo = importDialog->findChild<QComboBox*>(QStringLiteral("dialectCombo"));
        // The combo box is chosen by its data code, such as "csv", "postgresql" or "oracle", not
        // by its shown text.
        combo->setCurrentIndex(combo->findData(code));
        importDialog->findChild<QLineEdit*>(QStringLiteral("csvDirEdit"))->setText(csvFolder);
        // The key "port" goes to the spin box; every other key names a line edit by its object
        // name.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            if (it.key() == QLatin1String("port"))
                importDialog->findChild<QSpinBox*>()->setValue(it.value().toInt());
            else
                importDialog->findChild<QLineEdit*>(it.key())->setText(it.value());
        }
        // Pressing Ok lets the dialog's own accept handling run, and the hook returns whatever
        // result the dialog set after the click.
        importDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return importDialog->result();
    });
}

// No execute bit is set, so these scripts run only because /bin/sh is given as the interpreter and
// the script path as its argument. An open failure still returns the path.
QString TestImportDatabase::fake(const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(body);
    return path;
}

void TestImportDatabase::triggerImport()
{
    windowAction(window.get(), "actionImport_from_Database")->trigger();
}

// Deferred deletes are flushed on every poll so that an importer or progress dialog already marked
// with deleteLater no longer shows up in findChild.
bool TestImportDatabase::waitForEnd(int timeout)
{
    return QTest::qWaitFor(
        [this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !window->findChild<QProgressDialog*>() && !window->findChild<SchemaImporter*>();
        },
        timeout);
}

// The main window's label holds only the file name, or "No file" when the project has none.
QString TestImportDatabase::shownFileName() const
{
    return window->findChild<QLabel*>(QStringLiteral("labelFileName"))->text();
}

QComboBox* TestImportDatabase::dialectCombo() const
{
    return window->findChild<QComboBox*>(QStringLiteral("comboBoxDatabase"));
}

// Runs the real inspector script, with the default Python, on the CSV test folder. The four
// tables, the project name "Imported model", the "CSV files" dialect and the folder name "csv" in
// the status text all come from that run.
void TestImportDatabase::csvFolderBecomesProject()
{
    answerDialog(SchemaImporter::defaultPythonExecutable(), QStringLiteral(QUILLMAP_INSPECTOR_SCRIPT), "csv",
                 QStringLiteral(QUILLMAP_TEST_DATA_DIR "/dbimport/csv"));
    const QString path = dir.filePath(QStringLiteral("imported-csv.json"));
    saveAnswer = path;
    triggerImport();
    QVERIFY(waitForEnd());
    // The save dialog and the file write follow the end of the import, so the window must also
    // reach idle before the file is checked.
    QVERIFY(waitUntilIdle(window.get()));
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    QCOMPARE(saveCaptions, QStringList{"Save imported diagram | JSON Files (*.json)"});
    QCOMPARE(canvasScene(window.get())->entityItems().size(), 4);
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("editProjectName"))->text(), QStringLiteral("Imported model"));
    QCOMPARE(dialectCombo()->currentText(), QStringLiteral("CSV files"));
    QCOMPARE(shownFileName(), QStringLiteral("imported-csv.json"));
    QCOMPARE(canvasScene(window.get())->currentFilePath(), path);

    // The saved JSON is read back, so the checks cover what reached disk and not just the scene.
    const ImportedProject saved(path);
    QVERIFY(saved.model);
    QCOMPARE(saved.project->name(), QStringLiteral("Imported model"));
    QCOMPARE(saved.model->dialect(), QStringLiteral("CSV files"));
    QCOMPARE(saved.tableNames(), (QStringList{"customers", "orders", "products", "return_requests"}));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Imported 4 tables and no relationships from folder csv"));
}

// action_Save with an answer first gives the window a current file, previous.json, whose bytes are
// kept for the final comparison.
void TestImportDatabase::saveDeclinedLeavesNoFile()
{
    // A project file is open; the import must not take its place on disk.
    const QString previous = dir.filePath(QStringLiteral("previous.json"));
    saveAnswer = previous;
    windowAction(window.get(), "action_Save")->trigger();
    QVERIFY(waitUntilIdle(window.get()));
    QCOMPARE(shownFileName(), QStringLiteral("previous.json"));
    QFile previousFile(previous);
    QVERIFY(previousFile.open(QIODevice::ReadOnly));
    const QByteArray before = previousFile.readAll();
    previousFile.close();

    answerDialog(QStringLiteral("/bin/sh"),
                 fake(QStringLiteral("one.sh"), "echo '{\"meta\": {\"dialect\": \"csv\"}, \"tables\": "
                                               "[{\"name\": \"t\", \"columns\": [{\"name\": \"c\", \"type\": \"text\"}]}]}'\n"),
                 "csv");
    // An empty answer declines the save dialog the import offers; the diagram is shown anyway,
    // without a file.
    saveAnswer.clear();
    saveCaptions.clear();
    triggerImport();
    QVERIFY(waitForEnd());
    QCOMPARE(saveCaptions.size(), 1);
    QCOMPARE(canvasScene(window.get())->entityItems().size(), 1);
    QCOMPARE(shownFileName(), QStringLiteral("No file"));
    QVERIFY(canvasScene(window.get())->currentFilePath().isEmpty());

    // The next Save asks for a file; declining it leaves the old one alone.
    windowAction(window.get(), "action_Save")->trigger();
    QVERIFY(waitUntilIdle(window.get()));
    // The second caption must be the plain Save Project dialog, proving that Save no longer points
    // at previous.json.
    QCOMPARE(saveCaptions.size(), 2);
    QVERIFY(saveCaptions.last().startsWith(QStringLiteral("Save Project")));
    QVERIFY(previousFile.open(QIODevice::ReadOnly));
    QCOMPARE(previousFile.readAll(), before);
}

// The dialog is set to "postgresql" in every row, so only the inspector's "meta" / "dialect"
// decides the combo box. It may be a code ("csv") or a display name ("PostgreSQL").
void TestImportDatabase::dialectFollowsInspector_data()
{
    QTest::addColumn<QString>("dialect");   // the inspector's "meta" / "dialect"
    QTest::addColumn<QString>("combo");     // empty: the combo stays where it was
    QTest::newRow("postgresql") << "postgresql" << "PostgreSQL";
    QTest::newRow("csv") << "csv" << "CSV files";
    QTest::newRow("a name already") << "PostgreSQL" << "PostgreSQL";
    QTest::newRow("unknown") << "no such dialect" << QString();
}

void TestImportDatabase::dialectFollowsInspector()
{
    QFETCH(QString, dialect);
    QFETCH(QString, combo);
    // The combo box starts on SQLite, which none of the rows produces, so a change or its absence
    // can be seen.
    dialectCombo()->setCurrentText(QStringLiteral("SQLite"));
    const QString before = dialectCombo()->currentText();
    answerDialog(QStringLiteral("/bin/sh"),
                 fake(QStringLiteral("dialect.sh"),
                      "echo '{\"meta\": {\"dialect\": \"" + dialect.toUtf8()
                          + "\"}, \"tables\": [{\"name\": \"a\"}, {\"name\": \"b\", \"columns\": [{\"name\": \"a_id\", "
                            "\"type\": \"integer\"}]}], \"constraints\": [{\"type\": \"FOREIGN KEY\", \"name\": \"f\", "
                            "\"table\": \"b\", \"columns\": [\"a_id\"], \"ref_table\": \"a\"}]}'\n"),
                 "postgresql");
    const QString path = dir.filePath(QStringLiteral("dialect.json"));
    saveAnswer = path;
    triggerImport();
    QVERIFY(waitForEnd());
    QVERIFY(waitUntilIdle(window.get()));
    QVERIFY(messages.isEmpty());
    QCOMPARE(dialectCombo()->currentText(), combo.isEmpty() ? before : combo);
    const ImportedProject saved(path);
    QVERIFY(saved.model);
    // For an unknown dialect the saved dialect is not checked, only the tables and keys.
    if (!combo.isEmpty())
        QCOMPARE(saved.model->dialect(), combo);
    QCOMPARE(saved.tableNames(), (QStringList{"a", "b"}));
    QCOMPARE(saved.keys(saved.table("b")), QStringList{"F(a_id)->a"});
}

// In the two rows that exit with a code, the expected text shows only the last line the script
// wrote to stderr, after "Python exited with code N.".
void TestImportDatabase::failureShowsOneBox_data()
{
    QTest::addColumn<QString>("python");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("inspector's reason")
        << "/bin/sh" << QByteArray("echo 'Connecting…' >&2\nsleep 0.2\necho 'Could not connect to PostgreSQL: refused.' >&2\nexit 1\n")
        << "Python exited with code 1.\nCould not connect to PostgreSQL: refused.";
    QTest::newRow("usage") << "/bin/sh" << QByteArray("echo 'usage: x' >&2\necho 'x: error: bad' >&2\nexit 2\n")
                           << "Python exited with code 2.\nx: error: bad";
    QTest::newRow("no output") << "/bin/sh" << QByteArray("exit 0\n") << "Python produced no output.";
    // "[]" is valid JSON but not an object, so the message carries Qt's parse status, "no error
    // occurred".
    QTest::newRow("an array") << "/bin/sh" << QByteArray("echo '[]'\n")
                              << "Invalid JSON from Python: no error occurred";
    QTest::newRow("killed") << "/bin/sh" << QByteArray("kill -9 $$\n") << "Python process crashed.";
    // head reads 1001 zero bytes from /dev/zero and tr turns each into 'n', giving one table name
    // of 1001 characters. Counts in the text use thousands separators.
    QTest::newRow("a name beyond the limit")
        << "/bin/sh"
        << QByteArray("printf '{\"tables\": [{\"name\": \"%s\"}]}' \"$(head -c 1001 /dev/zero | tr '\\0' n)\"\n")
        << "The schema cannot be imported: a name in it holds 1,001 characters; at most 1,000 are supported.";
    // seq 0 100000 prints 100,001 lines, and each becomes {"name": "tN"}. The lines are joined
    // with commas and wrapped in a tables array: one table over the limit.
    QTest::newRow("more tables than a diagram holds")
        << "/bin/sh"
        << QByteArray("seq 0 100000 | sed 's/.*/{\"name\": \"t&\"}/' | paste -sd, - | sed 's/^/{\"tables\": [/; s/$/]}/'\n")
        << "The schema cannot be imported: it holds 100,001 entities; at most 100,000 are supported.";
    // Valid JSON of more values than any schema, refused before it is parsed.
    QTest::newRow("ten million values")
        << "/bin/sh"
        << QByteArray("printf '{\"meta\": {}, \"tables\": [], \"junk\": ['\n"
                      "yes '[],' | head -n 10000000 | tr -d '\\n'\nprintf '[]]}'\n")
        << "The schema cannot be imported: it holds over 10,000,000 values; at most 10,000,000 are supported.";
    // A missing interpreter fails before any script runs, so the body is never used.
    QTest::newRow("no interpreter") << "/nonexistent/python3" << QByteArray("exit 0\n")
                                    << "Failed to start Python. Check that the Python executable path is correct.";
}

// Every row must end with exactly one Critical box titled "Import failed", with no save dialog, an
// unchanged scene and the fresh window's project name.
void TestImportDatabase::failureShowsOneBox()
{
    QFETCH(QString, python);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    ERScene* scene = canvasScene(window.get());
    const int before = int(scene->entityItems().size());
    answerDialog(python, fake(QStringLiteral("failing.sh"), body), "postgresql");
    triggerImport();
    QVERIFY(waitForEnd());
    // The pause gives late signals time to arrive, so a second box would be counted.
    QTest::qWait(200);   // nothing more comes
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().icon, QMessageBox::Critical);
    QCOMPARE(messages.first().title, QStringLiteral("Import failed"));
    QCOMPARE(messages.first().text, text);
    QVERIFY(saveCaptions.isEmpty());
    QCOMPARE(int(scene->entityItems().size()), before);
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("editProjectName"))->text(),
             QStringLiteral("Untitled Project"));
}

// The script writes a 300-character line to stderr, then its pid to "<script>.pid". exec then
// replaces the shell with sleep under the same pid, so that pid belongs to the process the import
// must end.
void TestImportDatabase::progressAndCancel()
{
    const QByteArray longLine(300, 'x');
    const QString script = fake(QStringLiteral("hang.sh"), "printf '%s\\n' '" + longLine
                                                               + "' >&2\necho $$ > \"$0.pid\"\nexec sleep 600\n");
    answerDialog(QStringLiteral("/bin/sh"), script, "postgresql");
    // An old pid file is removed first, so the wait below only succeeds once this run has written
    // one.
    QFile::remove(script + QStringLiteral(".pid"));
    const int before = int(canvasScene(window.get())->entityItems().size());
    triggerImport();
    QProgressDialog* progress = window->findChild<QProgressDialog*>();
    QVERIFY(progress);
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 10000);
    // The progress label shows the latest stderr line cut to its first 120 characters.
    QTRY_COMPARE_WITH_TIMEOUT(progress->labelText(), QString::fromLatin1(longLine.left(120)), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(script + QStringLiteral(".pid")), 30000);
    QFile pidFile(script + QStringLiteral(".pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 pid = pidFile.readAll().trimmed().toLongLong();
    QVERIFY(processAlive(pid));

    // The user presses the dialog's Cancel button.
    QPushButton* cancel = nullptr;
    // The button is found by its text; if several matched, the last one would be used.
    for (QPushButton* button : progress->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Cancel"))
            cancel = button;
    QVERIFY(cancel);
    cancel->click();
    // Checked straight after the click, with no wait, so the process must already be gone by the
    // time the click returns.
    QVERIFY(!processAlive(pid));
    QVERIFY(waitForEnd(10000));
    QTest::qWait(200);
    QVERIFY(messages.isEmpty());
    QVERIFY(saveCaptions.isEmpty());
    QCOMPARE(int(canvasScene(window.get())->entityItems().size()), before);

    // The window takes the next import as if nothing had happened.
    answerDialog(QStringLiteral("/bin/sh"),
                 fake(QStringLiteral("after.sh"), "echo '{\"tables\": [{\"name\": \"x\"}, {\"name\": \"y\"}]}'\n"),
                 "postgresql");
    triggerImport();
    QVERIFY(waitForEnd());
    QCOMPARE(canvasScene(window.get())->entityItems().size(), 2);
}

// yes repeats a 1000-character line without end, and exec keeps the written pid, so the importer
// must stop reading at its size cap and end that process.
void TestImportDatabase::endlessOutputStopsImport()
{
    const QString script =
        fake(QStringLiteral("endless.sh"), "echo $$ > \"$0.pid\"\nexec yes '" + QByteArray(1000, 'x') + "'\n");
    answerDialog(QStringLiteral("/bin/sh"), script, "postgresql");
    triggerImport();
    // An event loop of its own: polling would read the flood a slice a time.
    QSignalSpy failed(window->findChild<SchemaImporter*>(), &SchemaImporter::failed);
    QVERIFY(failed.wait(120000));
    QVERIFY(waitForEnd());
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().text,
             QStringLiteral("The inspector's output was too large (more than 256 MiB), so the import was stopped."));
    // The pid written by the script belongs to yes, since exec replaced the shell, and that
    // process must have been ended.
    QVERIFY(!processAlive(fileContents(script + QStringLiteral(".pid")).trimmed().toLongLong()));
}

// What the inspector starts, in a session of its own or holding its output
// open after it has ended, is ended with the import, cancelled or not.
void TestImportDatabase::importLeavesNoProcessBehind_data()
{
    // The template removes an old child file, starts a shell that writes its own pid and then
    // becomes sleep 600, and waits until that pid has been written. "%1" is replaced by setsid,
    // which puts the child in a new session, or dropped with its space. The child then keeps the
    // script's output open.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("cancel");
    const QByteArray startChild = "rm -f \"$0.child\"\n"
                                  "%1 sh -c 'echo $$ > \"$0.child\"; exec sleep 600' \"$0\" &\n"
                                  "while [ ! -s \"$0.child\" ]; do sleep 0.05; done\n";
    QTest::newRow("a new session, cancelled")
        << QByteArray(startChild).replace("%1", "setsid") + "echo waiting >&2\nexec sleep 600\n" << true;
    // The script prints a valid schema and exits while its child still holds the output, so the
    // import must finish with one table and still end the child.
    QTest::newRow("holding the output after a good run")
        << QByteArray(startChild).replace("%1 ", "") + "echo '{\"tables\": [{\"name\": \"x\"}]}'\n" << false;
}

void TestImportDatabase::importLeavesNoProcessBehind()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, cancel);
    const QString script = fake(QStringLiteral("leaves.sh"), body);
    answerDialog(QStringLiteral("/bin/sh"), script, "postgresql");
    const qsizetype before = canvasScene(window.get())->entityItems().size();
    triggerImport();
    const QString childFile = script + QStringLiteral(".child");
    QTRY_VERIFY_WITH_TIMEOUT(!fileContents(childFile).trimmed().isEmpty(), 30000);
    const qint64 child = fileContents(childFile).trimmed().toLongLong();
    // In the cancel row the child must be alive before Cancel is pressed, so its later death is
    // the import's doing.
    if (cancel) {
        QVERIFY(processAlive(child));
        QProgressDialog* progress = window->findChild<QProgressDialog*>();
        QVERIFY(progress);
        QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 10000);
        QPushButton* button = nullptr;
        for (QPushButton* candidate : progress->findChildren<QPushButton*>())
            if (candidate->text() == QLatin1String("Cancel"))
                button = candidate;
        QVERIFY(button);
        button->click();
    }
    QVERIFY(waitForEnd());
    // Up to 5 s are allowed for the child to end after the import has finished.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), 5000);
    QCOMPARE(canvasScene(window.get())->entityItems().size(), cancel ? before : 1);
}

void TestImportDatabase::valuesNeverTakenForOptions()
{
    // A stand-in, named with a leading "-", parses its command line as the
    // inspector does and writes what it saw next to itself.
    const QString standIn = QStringLiteral("-stand in.py");
    fake(standIn, "import importlib.util, json, sys\n"
                  "found = importlib.util.spec_from_file_location('inspector', r'" QUILLMAP_INSPECTOR_SCRIPT "')\n"
                  "inspector = importlib.util.module_from_spec(found)\n"
                  "found.loader.exec_module(inspector)\n"
                  "options = inspector.parse_arguments(sys.argv[1:])\n"
                  "with open(sys.argv[0] + '.seen', 'w') as seen:\n"
                  "    json.dump({'argv': sys.argv[1:], 'options': options}, seen)\n"
                  "print('{\"tables\": [{\"name\": \"t\"}]}')\n");
    // Each value starts with a dash or holds quotes, `$(...)` or backticks, so it could be taken
    // for an option or run by a shell.
    const QMap<QString, QString> fields{{"hostEdit", "-h evil host"},
                                        {"userEdit", "-U o'brien; $(touch pwned)"},
                                        {"passwordEdit", "-p \"d\" `touch pwned`"},
                                        {"schemaEdit", "--schema=other"},
                                        {"databaseEdit", "--help"}};
    const QString previous = QDir::currentPath();
    // The working directory is changed to the temporary folder so that the relative script name
    // resolves, and so that any `touch pwned` that did run would leave its file there.
    QVERIFY(QDir::setCurrent(dir.path()));
    answerDialog(QStringLiteral("/usr/bin/python3"), standIn, "postgresql", QString(), fields);
    triggerImport();
    // The result is kept so that the working directory is restored before a failed QVERIFY
    // returns.
    const bool ended = waitForEnd();
    QDir::setCurrent(previous);
    QVERIFY(ended);
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    const QJsonObject seen = QJsonDocument::fromJson(fileContents(dir.filePath(standIn + ".seen"))).object();
    const QJsonObject options = seen.value(QStringLiteral("options")).toObject();
    for (const char* option : {"host", "user", "password", "schema"})
        QCOMPARE(options.value(QLatin1String(option)).toString(), fields.value(option + QStringLiteral("Edit")));
    QCOMPARE(options.value(QStringLiteral("dbname")).toString(), fields.value("databaseEdit"));
    QCOMPARE(options.value(QStringLiteral("dialect")).toString(), QStringLiteral("postgresql"));
    // Each value inside its option's own argument; the password not at all.
    for (const QJsonValue& arg : seen.value(QStringLiteral("argv")).toArray()) {
        QVERIFY2(arg.toString().startsWith(QLatin1String("--")) && arg.toString().contains(QLatin1Char('=')),
                 qPrintable(arg.toString()));
        QVERIFY(!arg.toString().contains(fields.value("passwordEdit")));
    }
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

// The first import fills every field, picks oracle and a CSV folder, and fails; the box it raises
// is recorded but not checked.
void TestImportDatabase::nextDialogStartsAfresh()
{
    const QMap<QString, QString> fields{{"hostEdit", "db.example"}, {"port", "1600"},      {"databaseEdit", "h:1600/X"},
                                        {"userEdit", "scott"},      {"schemaEdit", "HR"},   {"passwordEdit", "tiger"}};
    const QString script = fake(QStringLiteral("refused.sh"), "echo 'refused' >&2\nexit 1\n");
    answerDialog(QStringLiteral("/bin/sh"), script, "oracle", QStringLiteral("/srv/csv"), fields);
    triggerImport();
    QVERIFY(waitForEnd());

    // The next dialog opens as the first one did: typing into a field
    // gives what was typed, not the last import's value and then it.
    answerDialog(QString(), QString(), QString());
    triggerImport();
    const QMap<QString, QString> expected{{"pythonEdit", SchemaImporter::defaultPythonExecutable()},
                                          {"scriptEdit", SchemaImporter::defaultScriptPath()},
                                          {"dialect", "postgresql"},
                                          {"hostEdit", "localhost"},
                                          {"port", "5432"},
                                          {"databaseEdit", ""},
                                          {"userEdit", ""},
                                          {"passwordEdit", ""},
                                          {"schemaEdit", "public"},
                                          {"csvDirEdit", ""}};
    QCOMPARE(shown, expected);
}

// The narrow "..." buttons beside the paths leave their dots room inside
// them in the window's style.
void TestImportDatabase::browseButtonsShowTheirDots()
{
    QStringList cramped;
    // The dialog is shown so that style geometry is computed for real widgets, then rejected so no
    // import starts.
    DialogHooks::setExecHook([&cramped](QDialog* dialog) {
        dialog->show();
        for (const char* name : {"browsePython", "browseScript", "browseCsv"}) {
            auto* button = dialog->findChild<QPushButton*>(QLatin1String(name));
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // A button fails if its text is not "..." or if its contents rect is narrower than the
            // width of that text in the button's font.
            const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            if (button->text() != QLatin1String("...")
                || inside.width() < button->fontMetrics().horizontalAdvance(button->text()))
                cramped << QLatin1String(name);
        }
        return int(QDialog::Rejected);
    });
    triggerImport();
    QCOMPARE(cramped, QStringList());
}

// Saved in the dialog the import offers, the diagram is looked at: fitted
// into the view, a table clicked, the details tabs leafed through. None of
// it is a change, so the next import asks nothing.
void TestImportDatabase::lookingAtASavedImportChangesNothing()
{
    int questions = 0;
    // Replaces init()'s hook: Unsaved Changes is counted and answered with Cancel, so any question
    // would be seen and would stop the second import.
    DialogHooks::setMessageHook([this, &questions](QMessageBox::Icon icon, QWidget*, const QString& title,
                                                   const QString& text, QMessageBox::StandardButtons,
                                                   QMessageBox::StandardButton) {
        if (title == QLatin1String("Unsaved Changes")) {
            ++questions;
            return QMessageBox::Cancel;
        }
        messages.append({icon, title, text});
        return QMessageBox::Ok;
    });
    // A music shop's tables and what each refers to: lines enough to cross
    // and to share the sides of tables.
    const QList<QPair<QString, QStringList>> shop{
        {"artist", {}},
        {"album", {"artist"}},
        {"employee", {"employee"}},
        {"customer", {"employee"}},
        {"genre", {}},
        {"invoice", {"customer"}},
        {"invoice_line", {"invoice", "track"}},
        {"media_type", {}},
        {"playlist", {}},
        {"playlist_track", {"playlist", "track"}},
        {"track", {"album", "media_type", "genre"}},
    };
    QJsonArray tables;
    QJsonArray constraints;
    // Each table gets <name>_id and label columns and a primary key, plus one integer column and
    // one foreign key per parent.
    for (const auto& [name, parents] : shop) {
        QJsonArray columns{QJsonObject{{"name", name + "_id"}, {"type", "integer"}},
                           QJsonObject{{"name", "label"}, {"type", "character varying(40)"}}};
        constraints.append(QJsonObject{{"type", "PRIMARY KEY"}, {"name", name + "_pkey"}, {"table", name},
                                       {"columns", QJsonArray{name + "_id"}}});
        for (const QString& parent : parents) {
            // A table that refers to itself, employee, gets a reports_to column instead of a
            // second employee_id.
            const QString column = parent == name ? QStringLiteral("reports_to") : parent + "_id";
            columns.append(QJsonObject{{"name", column}, {"type", "integer"}});
            constraints.append(QJsonObject{{"type", "FOREIGN KEY"}, {"name", name + "_" + column + "_fkey"},
                                           {"table", name}, {"columns", QJsonArray{column}},
                                           {"ref_table", parent}, {"ref_columns", QJsonArray{parent + "_id"}}});
        }
        tables.append(QJsonObject{{"name", name}, {"columns", columns}});
    }
    const QString schema = dir.filePath(QStringLiteral("shop-schema.json"));
    writeFile(schema, QJsonDocument(QJsonObject{{"meta", QJsonObject{{"dialect", "postgresql"}}},
                                                {"tables", tables},
                                                {"constraints", constraints}})
                          .toJson());
    // The script only prints the schema file, so the import reads exactly this JSON.
    answerDialog(QStringLiteral("/bin/sh"), fake(QStringLiteral("shop.sh"), "cat '" + schema.toUtf8() + "'\n"),
                 "postgresql");
    saveAnswer = dir.filePath(QStringLiteral("looked-at.json"));
    triggerImport();
    QVERIFY(waitForEnd());
    QVERIFY(waitUntilIdle(window.get()));
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    QCOMPARE(shownFileName(), QStringLiteral("looked-at.json"));

    // The window is made active and waited for so that the Ctrl+9 key click reaches its shortcuts.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_9, Qt::ControlModifier);
    ERView* view = canvasView(window.get());
    for (EntityItem* entity : canvasScene(window.get())->entityItems()) {
        // A point of the box itself, in its header.
        QPoint at;
        // Points along the header at y=8 are tried every 8 pixels until the topmost item there is
        // the entity itself and not a line crossing it.
        for (qreal x = 8; x < entity->boundingRect().width() && at.isNull(); x += 8) {
            const QPoint candidate = view->mapFromScene(entity->mapToScene(entity->boundingRect().topLeft() + QPointF(x, 8)));
            const QGraphicsItem* top = view->itemAt(candidate);
            if (top == entity)
                at = candidate;
        }
        // A press and a release at that point make one click, which must leave the table selected.
        sendMouseEvent(view->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouseEvent(view->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QVERIFY2(entity->isSelected(), qPrintable(entity->title()));
    }
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    // The tabs are visited from the last to the first, so every tab has been current once.
    for (int tab = tabs->count() - 1; tab >= 0; --tab)
        tabs->setCurrentIndex(tab);
    QVERIFY(waitUntilIdle(window.get()));
    QVERIFY(!window->hasUnsavedChanges());

    // A rejected second import dialog; had the looking around counted as a change, the Unsaved
    // Changes question would have been counted first.
    answerDialog(QString(), QString(), QString());
    triggerImport();
    QCOMPARE(questions, 0);
}

void TestImportDatabase::statusBarTellsWhatWasLeftOut()
{
    // f3 and f4 refer to tables with a schema prefix outside sales, so only f1 and f2 become
    // edges.
    const QByteArray schema = R"({"meta": {"dialect": "postgresql", "database": "shop", "schemas": ["sales"]},
      "tables": [{"name": "customer"}, {"name": "orders"}, {"name": "order_line"}],
      "constraints": [
        {"type": "FOREIGN KEY", "name": "f1", "table": "orders", "columns": ["customer_id"], "ref_table": "customer"},
        {"type": "FOREIGN KEY", "name": "f2", "table": "order_line", "columns": ["order_id"], "ref_table": "orders"},
        {"type": "FOREIGN KEY", "name": "f3", "table": "order_line", "columns": ["a", "b"], "ref_table": "hr.staff"},
        {"type": "FOREIGN KEY", "name": "f4", "table": "orders", "columns": ["c"], "ref_table": "audit.log"}]})";
    // The quoted EOF keeps the shell from expanding anything in the JSON.
    answerDialog(QStringLiteral("/bin/sh"), fake(QStringLiteral("sales.sh"), "cat <<'EOF'\n" + schema + "\nEOF\n"),
                 "postgresql");
    triggerImport();
    QVERIFY(waitForEnd());
    QVERIFY(messages.isEmpty());
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Imported 3 tables and 2 relationships from schema sales; 2 foreign keys refer to tables "
                            "outside schema sales and have no edge"));
}

// One table holding many foreign keys to another: each becomes one
// relationship whose key holds exactly its own columns, in row order.
void TestImportDatabase::manyForeignKeysBetweenTwoTables()
{
    // Sixty single-column keys from b to a, plus one two-column key, give 61 relationships.
    const int count = 60;
    QJsonArray columns{QJsonObject{{"name", "id"}, {"type", "integer"}}};
    QJsonArray constraints{QJsonObject{{"type", "PRIMARY KEY"}, {"table", "a"}, {"columns", QJsonArray{"id"}}},
                           QJsonObject{{"type", "PRIMARY KEY"}, {"table", "b"}, {"columns", QJsonArray{"id"}}}};
    // "P(id)" is b's primary key, and "F(p,q)->a" is the pair in row order although the constraint
    // lists q first.
    QStringList expected{QStringLiteral("P(id)"), QStringLiteral("F(p,q)->a")};
    for (int i = 0; i < count; ++i) {
        const QString column = QStringLiteral("k_%1").arg(i);
        columns.append(QJsonObject{{"name", column}, {"type", "integer"}});
        constraints.append(QJsonObject{{"type", "FOREIGN KEY"}, {"name", QStringLiteral("fk_%1").arg(i)}, {"table", "b"},
                                       {"columns", QJsonArray{column}}, {"ref_table", "a"}, {"ref_columns", QJsonArray{"id"}}});
        expected << QStringLiteral("F(%1)->a").arg(column);
    }
    // A key of two columns, named against their row order.
    columns.append(QJsonObject{{"name", "p"}, {"type", "integer"}});
    columns.append(QJsonObject{{"name", "q"}, {"type", "integer"}});
    constraints.append(QJsonObject{{"type", "FOREIGN KEY"}, {"name", "fk_pair"}, {"table", "b"},
                                   {"columns", QJsonArray{"q", "p"}}, {"ref_table", "a"}, {"ref_columns", QJsonArray{"id", "id"}}});
    const QJsonObject schema{{"meta", QJsonObject{{"dialect", "postgresql"}}},
                             {"tables", QJsonArray{QJsonObject{{"name", "a"}, {"columns", QJsonArray{QJsonObject{{"name", "id"}, {"type", "integer"}}}}},
                                                   QJsonObject{{"name", "b"}, {"columns", columns}}}},
                             {"constraints", constraints}};
    const QString output = dir.filePath(QStringLiteral("many-keys.json"));
    QFile file(output);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(schema).toJson(QJsonDocument::Compact));
    file.close();
    // encodeName turns the path into the bytes the file system uses inside the shell command.
    answerDialog(QStringLiteral("/bin/sh"), fake(QStringLiteral("many-keys.sh"), "cat '" + QFile::encodeName(output) + "'\n"),
                 "postgresql");
    saveAnswer = dir.filePath(QStringLiteral("many-keys-project.json"));
    triggerImport();
    QVERIFY(waitForEnd());
    QVERIFY(waitUntilIdle(window.get()));
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));

    const ImportedProject saved(saveAnswer);
    QVERIFY(saved.model);
    // Each of the 60 single keys and the pair makes one relationship: 60 + 1 = 61.
    QCOMPARE(saved.model->relationships().size(), count + 1);
    // Plain string order: "F(k_10)->a" sorts before "F(k_2)->a", and "P(id)" comes last.
    expected.sort();
    QCOMPARE(saved.keys(saved.table(QStringLiteral("b"))), expected);
    QCOMPARE(saved.keys(saved.table(QStringLiteral("a"))), QStringList{QStringLiteral("P(id)")});
}

QUILLMAP_TEST_MAIN(TestImportDatabase)
#include "tst_importdatabase.moc"
