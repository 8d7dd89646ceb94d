/*
 * Builds the database import dialog, wires its controls, and turns its fields into the inspector's
 * command-line options. The constructor runs buildUi first, then connectSignals, then
 * onDialectChanged once. That last call makes the visible group, port and hints match the source
 * selected at start. arguments() reads the source code from the combo's item data, not its shown
 * text. The browse slots only ever replace a field's text with a chosen path.
 */
#include "dbimport/dbimportdialog.h"
#include "ui_dbimportdialog.h"

#include "app/dialoghooks.h"
#include "dbimport/schemaimporter.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// A path too long for its field shows its start (the disk, the first
// folders), as a file dialog does, not its end.
void setPath(QLineEdit* field, const QString& path)
{
    field->setText(path);
    field->setCursorPosition(0);
}

} // namespace

DbImportDialog::DbImportDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DbImportDialog>())
{
    buildUi();
    connectSignals();
    // The combo items are added in buildUi, before connectSignals connects currentIndexChanged, so
    // the first selection never reached the slot; this call applies it by hand.
    onDialectChanged(ui->dialectCombo->currentIndex());
}

DbImportDialog::~DbImportDialog() = default;

void DbImportDialog::buildUi()
{
    ui->setupUi(this);
    setPath(ui->pythonEdit, SchemaImporter::defaultPythonExecutable());
    setPath(ui->scriptEdit, SchemaImporter::defaultScriptPath());
    ui->dialectCombo->addItem(QStringLiteral("PostgreSQL"), QStringLiteral("postgresql"));
    ui->dialectCombo->addItem(QStringLiteral("Oracle"), QStringLiteral("oracle"));
    ui->dialectCombo->addItem(QStringLiteral("CSV files"), QStringLiteral("csv"));
    ui->hostEdit->setText(QStringLiteral("localhost"));
    ui->portSpin->setValue(5432);
    ui->schemaEdit->setText(QStringLiteral("public"));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Import"));
}

void DbImportDialog::connectSignals()
{
    connect(ui->dialectCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DbImportDialog::onDialectChanged);
    // Browse buttons are found by object name; a name with no matching button leaves that slot
    // unconnected rather than failing.
    const std::pair<const char*, void (DbImportDialog::*)()> browsers[] = {
        {"browsePython", &DbImportDialog::browsePython},
        {"browseScript", &DbImportDialog::browseScript},
        {"browseCsv", &DbImportDialog::browseCsvDir},
    };
    for (const auto& [name, slot] : browsers) {
        if (auto* button = findChild<QPushButton*>(QLatin1String(name)))
            connect(button, &QPushButton::clicked, this, slot);
    }
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString DbImportDialog::pythonExecutable() const
{
    return ui->pythonEdit->text().trimmed();
}

QString DbImportDialog::scriptPath() const
{
    return ui->scriptEdit->text().trimmed();
}

QStringList DbImportDialog::arguments() const
{
    const QString code = ui->dialectCombo->currentData().toString();
    const auto option = [](const char* name, const QString& value) {
        return QLatin1String("--") + QLatin1String(name) + QLatin1Char('=') + value;
    };
    QStringList args{option("dialect", code)};
    // CSV gets only the folder option: host, port, user, password, schema and database are not
    // passed, even if filled in earlier.
    if (code == QLatin1String("csv")) {
        args << option("csv-dir", ui->csvDirEdit->text().trimmed());
        return args;
    }
    args << option("host", ui->hostEdit->text().trimmed())
         << option("port", QString::number(ui->portSpin->value()))
         << option("user", ui->userEdit->text().trimmed())
         << option("password", ui->passwordEdit->text())
         << option("schema", ui->schemaEdit->text().trimmed())
         << option(code == QLatin1String("postgresql") ? "dbname" : "dsn", ui->databaseEdit->text().trimmed());
    return args;
}

void DbImportDialog::onDialectChanged(int index)
{
    // An index of -1 gives invalid item data and so an empty code, which hides both the connection
    // and the CSV groups.
    const QString code = ui->dialectCombo->itemData(index).toString();
    const bool database = code == QLatin1String("postgresql") || code == QLatin1String("oracle");
    ui->connectionGroup->setVisible(database);
    ui->csvGroup->setVisible(code == QLatin1String("csv"));
    // CSV leaves the port and the hints as they were; they stay hidden with the connection group.
    if (code == QLatin1String("postgresql")) {
        ui->portSpin->setValue(5432);
        ui->databaseLabel->setText(QStringLiteral("Database name:"));
        ui->databaseEdit->setPlaceholderText(QStringLiteral("mydb"));
        ui->schemaEdit->setPlaceholderText(QStringLiteral("public"));
    } else if (code == QLatin1String("oracle")) {
        ui->portSpin->setValue(1521);
        ui->databaseLabel->setText(QStringLiteral("DSN (host:port/service):"));
        ui->databaseEdit->setPlaceholderText(QStringLiteral("localhost:1521/ORCL"));
        ui->schemaEdit->setPlaceholderText(QStringLiteral("SCOTT"));
    }
    // Showing one group and hiding another changes the needed height, so the dialog is resized to
    // fit.
    adjustSize();
}

void DbImportDialog::browsePython()
{
    const QString path = DialogHooks::getOpenFileName(this, QStringLiteral("Select Python executable"), QString(),
                                                      QStringLiteral("All files (*)"));
    // An empty result leaves the field's current path unchanged.
    if (!path.isEmpty())
        setPath(ui->pythonEdit, path);
}

void DbImportDialog::browseScript()
{
    const QString path = DialogHooks::getOpenFileName(this, QStringLiteral("Select schema_inspector.py"), QString(),
                                                      QStringLiteral("Python scripts (*.py);;All files (*)"));
    if (!path.isEmpty())
        setPath(ui->scriptEdit, path);
}

void DbImportDialog::browseCsvDir()
{
    const QString path = DialogHooks::getExistingDirectory(this, QStringLiteral("Select CSV directory"),
                                                           ui->csvDirEdit->text());
    if (!path.isEmpty())
        setPath(ui->csvDirEdit, path);
}
