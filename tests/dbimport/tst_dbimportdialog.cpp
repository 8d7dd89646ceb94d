/*
 * Exercises DbImportDialog: its initial widgets, the way a dialect choice swaps the visible groups
 * and resets the port, label and placeholders, the option list arguments() builds from the fields,
 * and how long paths are scrolled in their fields. Every widget is looked up by object name
 * through part(), so a renamed widget stops the run with its name rather than crashing on a null
 * pointer. The last test replaces the file picker through DialogHooks and resets the hook before
 * it ends.
 */
#include "app/dialoghooks.h"
#include "common/testmain.h"
#include "dbimport/dbimportdialog.h"
#include "dbimport/schemaimporter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Finds a child of the given type and object name anywhere under the dialog; qFatal ends the whole
// test binary, not just the current test function.
template <typename T>
T* part(const QWidget& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("dialog has no %s", name);
    return widget;
}

// Picks the entry by its item data, not its display text; for an unknown code findData returns -1
// and setCurrentIndex(-1) leaves no entry selected.
void chooseDialect(DbImportDialog& dialog, const QString& code)
{
    auto* combo = part<QComboBox>(dialog, "dialectCombo");
    combo->setCurrentIndex(combo->findData(code));
}

} // namespace

// Each test builds its own dialog, so no widget state carries from one test to the next.
class TestDbImportDialog : public QObject
{
    Q_OBJECT
private slots:
    void initialState();
    void dialectSwitching();
    void arguments_data();
    void arguments();
    void longPathsShowTheirStart();
};

void TestDbImportDialog::initialState()
{
    DbImportDialog dialog;
    // Shown so that isVisible() on the groups reflects their own visibility; children of a hidden
    // dialog would all report false.
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Schema from Database"));
    QVERIFY(dialog.minimumWidth() >= 480);
    QCOMPARE(dialog.pythonExecutable(), SchemaImporter::defaultPythonExecutable());
    // The default script is expected next to the running executable, under tools/.
    QCOMPARE(dialog.scriptPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/tools/schema_inspector.py"));
    auto* combo = part<QComboBox>(dialog, "dialectCombo");
    QCOMPARE(combo->count(), 3);
    const QStringList texts{combo->itemText(0), combo->itemText(1), combo->itemText(2)};
    const QStringList codes{combo->itemData(0).toString(), combo->itemData(1).toString(),
                            combo->itemData(2).toString()};
    // Entry order matters: index 0, PostgreSQL, is the dialect selected at start, which is why the
    // port starts at 5432.
    QCOMPARE(texts, (QStringList{"PostgreSQL", "Oracle", "CSV files"}));
    QCOMPARE(codes, (QStringList{"postgresql", "oracle", "csv"}));
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(part<QGroupBox>(dialog, "connectionGroup")->isVisible());
    QVERIFY(!part<QGroupBox>(dialog, "csvGroup")->isVisible());
    QCOMPARE(part<QSpinBox>(dialog, "portSpin")->value(), 5432);
    QCOMPARE(part<QLabel>(dialog, "databaseLabel")->text(), QStringLiteral("Database name:"));
    QCOMPARE(part<QLineEdit>(dialog, "hostEdit")->text(), QStringLiteral("localhost"));
    QCOMPARE(part<QLineEdit>(dialog, "schemaEdit")->text(), QStringLiteral("public"));
    QCOMPARE(part<QLineEdit>(dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(part<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Import"));
}

void TestDbImportDialog::dialectSwitching()
{
    DbImportDialog dialog;
    dialog.show();
    auto* port = part<QSpinBox>(dialog, "portSpin");
    auto* connection = part<QGroupBox>(dialog, "connectionGroup");
    auto* csv = part<QGroupBox>(dialog, "csvGroup");
    // A custom port is set first so the checks can tell which dialects overwrite it and which
    // leave it.
    port->setValue(6543);
    chooseDialect(dialog, QStringLiteral("csv"));
    QVERIFY(!connection->isVisible());
    QVERIFY(csv->isVisible());
    QCOMPARE(port->value(), 6543);   // CSV leaves the port alone

    chooseDialect(dialog, QStringLiteral("oracle"));
    QVERIFY(connection->isVisible());
    QVERIFY(!csv->isVisible());
    // Oracle replaces the custom 6543 with its own default, 1521, and the database field is
    // relabelled as a DSN.
    QCOMPARE(port->value(), 1521);
    QCOMPARE(part<QLabel>(dialog, "databaseLabel")->text(), QStringLiteral("DSN (host:port/service):"));
    QCOMPARE(part<QLineEdit>(dialog, "databaseEdit")->placeholderText(), QStringLiteral("localhost:1521/ORCL"));
    QCOMPARE(part<QLineEdit>(dialog, "schemaEdit")->placeholderText(), QStringLiteral("SCOTT"));
    // Only placeholders follow the dialect; text already typed, such as the default "public", is
    // kept.
    QCOMPARE(part<QLineEdit>(dialog, "schemaEdit")->text(), QStringLiteral("public"));   // texts stay

    // Changed again so the switch back to PostgreSQL must visibly reset 1600 to 5432.
    port->setValue(1600);
    chooseDialect(dialog, QStringLiteral("postgresql"));
    QCOMPARE(port->value(), 5432);
    QCOMPARE(part<QLabel>(dialog, "databaseLabel")->text(), QStringLiteral("Database name:"));
    QCOMPARE(part<QLineEdit>(dialog, "databaseEdit")->placeholderText(), QStringLiteral("mydb"));
}

void TestDbImportDialog::arguments_data()
{
    QTest::addColumn<QString>("code");
    // The field order matches the names array in arguments(), which fills the six line edits by
    // index.
    QTest::addColumn<QStringList>("fields");   // host, user, password, schema, database, csv folder
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("expected");   // options and values, passed joined as --option=value

    // The CSV folder is filled but must not appear for a database dialect.
    QTest::newRow("postgresql") << "postgresql" << QStringList{"db.example", "me", "pw", "sales", "shop", "/ignored"}
                                << 5433
                                << QStringList{"--dialect", "postgresql", "--host", "db.example", "--port", "5433",
                                               "--user", "me", "--password", "pw", "--schema", "sales", "--dbname",
                                               "shop"};
    // For Oracle the database field is passed as --dsn instead of --dbname.
    QTest::newRow("oracle uses --dsn") << "oracle" << QStringList{"h", "scott", "tiger", "SCOTT", "h:1521/ORCL", ""}
                                       << 1521
                                       << QStringList{"--dialect", "oracle", "--host", "h", "--port", "1521", "--user",
                                                      "scott", "--password", "tiger", "--schema", "SCOTT", "--dsn",
                                                      "h:1521/ORCL"};
    // CSV drops every connection field and passes only the folder, trimmed at both ends but with
    // its inner space intact.
    QTest::newRow("csv gives only the folder") << "csv" << QStringList{"h", "u", "p", "s", "d", "  /data/csv files  "}
                                               << 5432 << QStringList{"--dialect", "csv", "--csv-dir", "/data/csv files"};
    // Empty fields still produce their options, with empty values; nothing is left out.
    QTest::newRow("every field empty") << "postgresql" << QStringList{"", "", "", "", "", ""} << 1
                                       << QStringList{"--dialect", "postgresql", "--host", "", "--port", "1", "--user",
                                                      "", "--password", "", "--schema", "", "--dbname", ""};
    // Every text is trimmed except the password, which goes through exactly as typed; inner
    // separators such as ", " in the schema list stay.
    QTest::newRow("texts trimmed, the password kept as typed")
        << "postgresql" << QStringList{"  h  ", "\tu ", "  p w  ", " inventory, sales ", " shop\n", ""} << 65535
        << QStringList{"--dialect", "postgresql", "--host", "h", "--port", "65535", "--user", "u", "--password",
                       "  p w  ", "--schema", "inventory, sales", "--dbname", "shop"};
    QTest::newRow("csv with an empty folder") << "csv" << QStringList{"", "", "", "", "", ""} << 5432
                                              << QStringList{"--dialect", "csv", "--csv-dir", ""};
}

void TestDbImportDialog::arguments()
{
    QFETCH(QString, code);
    QFETCH(QStringList, fields);
    QFETCH(int, port);
    QFETCH(QStringList, expected);
    // Never shown: arguments() is read from widget state alone.
    DbImportDialog dialog;
    chooseDialect(dialog, code);
    const char* names[] = {"hostEdit", "userEdit", "passwordEdit", "schemaEdit", "databaseEdit", "csvDirEdit"};
    for (int i = 0; i < 6; ++i)
        part<QLineEdit>(dialog, names[i])->setText(fields.at(i));
    part<QSpinBox>(dialog, "portSpin")->setValue(port);
    // Padded paths check that pythonExecutable() and scriptPath() return trimmed text.
    part<QLineEdit>(dialog, "pythonEdit")->setText(QStringLiteral("  /opt/py/bin/python3 "));
    part<QLineEdit>(dialog, "scriptEdit")->setText(QStringLiteral(" /x/schema_inspector.py\t"));
    QStringList joined;
    // Pairs of entries become one argument each, e.g. "--port" and "5433" give "--port=5433"; an
    // unpaired last entry would be dropped by the i + 1 < size bound.
    for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
        joined << expected.at(i) + QLatin1Char('=') + expected.at(i + 1);
    QCOMPARE(dialog.arguments(), joined);
    QCOMPARE(dialog.pythonExecutable(), QStringLiteral("/opt/py/bin/python3"));
    QCOMPARE(dialog.scriptPath(), QStringLiteral("/x/schema_inspector.py"));
}

// A path longer than its field shows where it starts, whether it is the
// default or picked with a browse button.
void TestDbImportDialog::longPathsShowTheirStart()
{
    // Eighty 'x' characters make each path wider than its field, so only part of it can show.
    const QString deep = QStringLiteral("/home/modeller/projects/warehouse/inspection/") + QString(80, QLatin1Char('x'));
    // The hook stands in for the file picker; the caption containing "Python" tells the
    // interpreter's browse button from the script's.
    DialogHooks::setOpenFileNameHook([&](QWidget*, const QString& caption, const QString&, const QString&) {
        const bool python = caption.contains(QLatin1String("Python"));
        return deep + (python ? QStringLiteral("/python3") : QStringLiteral("/schema_inspector.py"));
    });
    DbImportDialog dialog;
    dialog.show();
    // Waiting for exposure gives the fields their real widths, which the width and cursor
    // rectangle checks below depend on.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const char* field : {"pythonEdit", "scriptEdit"})
        QCOMPARE(part<QLineEdit>(dialog, field)->cursorPosition(), 0);
    part<QPushButton>(dialog, "browsePython")->click();
    part<QPushButton>(dialog, "browseScript")->click();
    // Reset before the checks and before deep goes out of scope, since the hook captures deep by
    // reference.
    DialogHooks::resetHooks();
    QCOMPARE(dialog.pythonExecutable(), deep + QStringLiteral("/python3"));
    QCOMPARE(dialog.scriptPath(), deep + QStringLiteral("/schema_inspector.py"));
    for (const char* field : {"pythonEdit", "scriptEdit"}) {
        auto* edit = part<QLineEdit>(dialog, field);
        // Guards the test's premise: if the text fitted, a cursor at 0 would prove nothing.
        QVERIFY(edit->fontMetrics().horizontalAdvance(edit->text()) > edit->width()); // too long to show whole
        QCOMPARE(edit->cursorPosition(), 0);
        // Position 0 alone does not prove the view scrolled back; the cursor rectangle lying in
        // the left quarter shows the start is what is on screen.
        QVERIFY(edit->inputMethodQuery(Qt::ImCursorRectangle).toRectF().left() < edit->width() / 4);
    }
}

// Provides the test binary's main for this class.
QUILLMAP_TEST_MAIN(TestDbImportDialog)
#include "tst_dbimportdialog.moc"
