/*
 * Qt Test cases for the main window: its actions, menus, tool bar, status bar, theme switching,
 * zoom controls, explorer dock, About dialog and how an untyped column is drawn. Each test
 * function gets a freshly built and shown MainWindow from init(), and cleanup() destroys it and
 * puts the theme back to Light. Later tests can therefore count on the default dialect, zoom and
 * dock state, whatever an earlier test changed. Data-driven cases pair each test function with a
 * _data function that fills the rows QFETCH reads. The diagram test writes a JSON file and routes
 * the open-file dialog to it through DialogHooks.
 */
#include "app/aboutdialog.h"
#include "app/applicationsetup.h"
#include "app/busyspinnerwidget.h"
#include "app/mainwindow.h"
#include "app/thememanager.h"
#include "common/testmain.h"
#include "app/dialoghooks.h"
#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "diagram/erview.h"

#include "common/mainwindowparts.h"
#include "common/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// Turns a list of actions into their texts, so a whole menu or tool bar can be compared with one
// QCOMPARE; each separator becomes "|".
QStringList actionTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* a : actions)
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return texts;
}

} // namespace

// Holds the one window under test between init() and cleanup(); the helpers below look widgets up
// by object name and yield null when a name is missing.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test: prepares the application and starts in the Light theme, which
    // the icon and palette checks take as their baseline.
    void initTestCase();
    // Runs before each test function and before each data row.
    void init();
    void cleanup();

    void actionTable_data();
    void actionTable();
    void menusInOrder();
    void toolBarKeepsThemeButtonAtTheRightEnd();
    void importEntryGoesAboveQuit_data();
    void importEntryGoesAboveQuit();
    void headerBarAndStatusBarAtStart();
    void filePathDisplay_data();
    void filePathDisplay();
    void themeToggledTwiceRestoresIconsAndPalette();
    void toolButtonAddedLaterGetsThemedIcons();
    void sliderDrivesViewZoom();
    void viewZoomMovesSlider_data();
    void viewZoomMovesSlider();
    void fitBelowTheSliderRange();
    void zoomActions();
    void explorerActionFollowsDock();
    void aboutDialogShowsVersionAndCloses();
    void emptyTypeShowsWholePlaceholder_data();
    void emptyTypeShowsWholePlaceholder();

private:
    std::unique_ptr<MainWindow> window;
    // Reaches the canvas view through the shared test helper rather than by object name.
    ERView* view() const { return canvasView(window.get()); }
    QSlider* slider() const { return window->findChild<QSlider*>(QStringLiteral("zoomSlider")); }
    QLabel* zoomLabel() const { return window->findChild<QLabel*>(QStringLiteral("labelZoomPercent")); }
    // Shortcut for looking an action up on the window by its object name.
    QAction* action(const char* name) const { return windowAction(window.get(), name); }
};

void TestMainWindow::initTestCase()
{
    setUpApplication();
    ThemeManager::instance().setTheme(ThemeKind::Light);
}

void TestMainWindow::init()
{
    // A new window for every test, so a changed zoom, dialect or dock state never carries over.
    window = std::make_unique<MainWindow>();
    // The window must really be shown and exposed, because the tests check isVisible() and read
    // widget geometry and grabbed pixels.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestMainWindow::cleanup()
{
    // Destroying the window first also destroys any dialog parented to it.
    window.reset();
    // Toggling tests leave the theme Dark, so it is reset here for the next test.
    ThemeManager::instance().setTheme(ThemeKind::Light);
}

// One row per action: its object name, text (with & mnemonics), tool tip, shortcut, whether it is
// checkable and whether it carries an icon. An empty shortcut string must match an action that has
// no shortcut.
void TestMainWindow::actionTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("hasIcon");

    // The row name doubles as the object name that actionTable() looks up.
    const auto row = [](const char* name, const char* text, const char* tip, const char* shortcut,
                        bool checkable, bool icon) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(text) << QString::fromUtf8(tip)
                            << QString::fromUtf8(shortcut) << checkable << icon;
    };
    row("action_Save_As", "Save As", "Save As", "", false, true);
    row("action_Open", "&Open", "Open", "", false, true);
    row("action_Exit", "E&xit", "Exit Quillery", "", false, true);
    row("actionAdd_Table", "Add &Table", "Add Table", "", true, true);
    row("actionAdd_View", "Add &View", "Add Entity View", "", true, true);
    row("actionShow_Properties", "Show/Hide Model Explorer", "Show/Hide Model Explorer", "", true, true);
    row("actionAdd_Text", "Add Te&xt", "Add Text", "", true, true);
    row("actionAdd_Group", "Add &Group", "Add Group", "", true, true);
    row("actionAdd_Relationship", "Add Relationship", "Add Relationship", "", true, true);
    row("actionAdd_Column", "Add Column", "Add Column", "Ctrl+L", false, true);
    row("action_New", "New Project", "New Project", "Ctrl+N", false, true);
    row("action_New_Model", "New Model", "New Model", "Ctrl+M", false, true);
    row("action_New_Diagram", "New Diagram", "New Diagram", "Ctrl+Shift+N", false, true);
    row("actionExport_to_PDF", "Export to PDF", "Export to PDF", "", false, true);
    row("actionExport_to_SVG", "Export to SVG", "Export to SVG", "", false, true);
    row("actionExport_to_Mermaid", "Export to Mermaid…", "Export erDiagram for Mermaid.js", "Ctrl+Shift+E", false, true);
    row("actionExport_to_Drawio", "Export to Draw.io…", "Export Entity-Relationship diagram for draw.io", "Ctrl+Shift+D", false, true);
    row("actionImport_from_Image", "Import from I&mage…", "Import from BMP, PNG, JPG or SVG", "Ctrl+Shift+M", false, true);
    row("actionImport_from_Mermaid", "Import from Me&rmaid…", "Import from Mermaid.js", "Ctrl+Shift+R", false, true);
    row("actionImport_from_Drawio", "Import from Draw.io…", "Import Entity-Relationship diagram from draw.io", "Ctrl+Shift+U", false, true);
    row("actionToggle_Theme", "Toggle Theme", "Toggle Theme: Light or Dark", "", false, true);
    row("actionSelect_All", "Select All", "Select All", "", false, true);
    row("actionAuto_layout", "Auto-layout", "Auto-layout", "", false, true);
    row("actionEntity_Colors", "Colors and fonts", "Colors of tables and views, or of the selected text item or group", "", false, true);
    row("actionManage_Datasources", "Manage Data Sources", "Manage Data Sources", "", false, true);
    row("action_Save", "&Save", "Save", "", false, true);
    row("actionGenerate_Script", "Generate Script", "Generate Script", "", false, true);
    row("actionGenerate_Data_Dictionary", "Generate Data Dictionary", "Generate Data Dictionary", "", false, true);
    row("actionHelp", "Help", "Help", "", false, false);
    row("actionAbout_Quillmap", "About Quillmap", "About Quillmap", "", false, false);
    row("actionImport_from_Database", "Import from &Database…", "Import from Database…", "Ctrl+Shift+I", false, false);
    row("actionFit_All", "Fit all", "Fit all (Ctrl+9)", "Ctrl+9", false, true);
    row("actionReset_Zoom", "1:1", "Reset zoom (Ctrl+0)", "Ctrl+0", false, false);
}

void TestMainWindow::actionTable()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QString, shortcut);
    QFETCH(bool, checkable);
    QFETCH(bool, hasIcon);

    // A missing action fails with its object name as the message.
    QAction* a = window->findChild<QAction*>(name);
    QVERIFY2(a, qPrintable(name));
    QCOMPARE(a->text(), text);
    QCOMPARE(a->toolTip(), toolTip);
    // QKeySequence("") is empty, so rows without a shortcut demand that the action has none.
    QCOMPARE(a->shortcut(), QKeySequence(shortcut));
    QCOMPARE(a->isCheckable(), checkable);
    // hasIcon is false only for Help, About, Import from Database and Reset Zoom.
    QCOMPARE(!a->icon().isNull(), hasIcon);
    // Of all the actions, only the explorer toggle starts checked, since the explorer dock is
    // visible at start.
    QCOMPARE(a->isChecked(), name == QLatin1String("actionShow_Properties"));
    // NoRole stops Qt's text heuristics from moving entries such as Exit or About into the macOS
    // application menu. Help, the zoom and fit actions and Import from Database are left out of
    // the check, and it only runs when the File menu exists.
    if (name.startsWith(QLatin1String("action")) && name != QLatin1String("actionHelp")
        && window->findChild<QMenu*>(QStringLiteral("menu_File")) && !name.contains(QLatin1String("Zoom"))
        && !name.contains(QLatin1String("Fit")) && name != QLatin1String("actionImport_from_Database"))
        QCOMPARE(a->menuRole(), QAction::NoRole);
}

void TestMainWindow::menusInOrder()
{
    // The menu bar's own actions are the menu titles, in order.
    QMenuBar* bar = window->menuBar();
    QCOMPARE(actionTexts(bar->actions()),
             (QStringList{"&File", "&Edit", "&View", "Run", "Format", "&Help"}));
    const auto menu = [&](const char* name) { return window->findChild<QMenu*>(QLatin1String(name)); };
    // Separators split the File menu into new/open/save, export, import, data sources and exit.
    // Import from Database comes after E&xit, the placement the first row of
    // importEntryGoesAboveQuit_data expects when the mnemonic keeps "Exit" from matching.
    QCOMPARE(actionTexts(menu("menu_File")->actions()),
             (QStringList{"New Project", "New Model", "New Diagram", "&Open", "&Save", "Save As", "|",
                          "Export to PDF", "Export to SVG", "Export to Mermaid…", "Export to Draw.io…", "|",
                          "Import from I&mage…", "Import from Me&rmaid…", "Import from Draw.io…", "|",
                          "Manage Data Sources", "|", "E&xit", "Import from &Database…"}));
    QCOMPARE(actionTexts(menu("menu_Edit")->actions()), QStringList{"Select All"});
    QCOMPARE(actionTexts(menu("menu_View")->actions()), QStringList{"Show/Hide Model Explorer"});
    QCOMPARE(actionTexts(menu("menuRun")->actions()),
             (QStringList{"Generate Script", "Generate Data Dictionary"}));
    QCOMPARE(actionTexts(menu("menuFormat")->actions()), QStringList{"Colors and fonts"});
    QCOMPARE(actionTexts(menu("menu_Help")->actions()), QStringList{"About Quillmap"});
    // The Help action belongs to no menu, tool bar or widget.
    QCOMPARE(action("actionHelp")->associatedObjects().size(), 0);
    // Import from and export to draw.io share their picture.
    QCOMPARE(action("actionImport_from_Drawio")->icon().pixmap(16).toImage(),
             action("actionExport_to_Drawio")->icon().pixmap(16).toImage());
}

void TestMainWindow::toolBarKeepsThemeButtonAtTheRightEnd()
{
    // The main tool bar, as distinct from the canvas tool column checked further down.
    auto* toolBar = window->findChild<QToolBar*>(QStringLiteral("toolBar"));
    QVERIFY(toolBar);
    const QList<QAction*> actions = toolBar->actions();
    // The tool bar must end with the spacer widget, a separator and the theme action, in that
    // order; everything before them is compared as a list.
    QCOMPARE(actions.last(), action("actionToggle_Theme"));
    QVERIFY(actions.at(actions.size() - 2)->isSeparator());
    // The spacer is an action whose widget pushes the theme button to the right.
    QWidget* spacer = toolBar->widgetForAction(actions.at(actions.size() - 3));
    QVERIFY(spacer);
    QCOMPARE(spacer->objectName(), QStringLiteral("toolBarThemeSpacer"));
    // Checks the tool bar items that come before the spacer.
    QCOMPARE(actionTexts(actions.mid(0, actions.size() - 3)),
             (QStringList{"New Project", "New Model", "New Diagram", "&Open", "&Save", "Save As", "Export to PDF",
                          "Export to SVG", "Export to Mermaid…", "Export to Draw.io…", "|", "Import from I&mage…",
                          "Import from Me&rmaid…", "Import from Draw.io…", "|", "Manage Data Sources",
                          "Generate Script", "Generate Data Dictionary", "|", "Auto-layout",
                          "Show/Hide Model Explorer"}));
    // The theme button really sits at the right end.
    QWidget* themeButton = toolBar->widgetForAction(action("actionToggle_Theme"));
    // Needs the shown window from init(): the button's right edge must fall within 40 pixels of
    // the tool bar's width.
    QVERIFY(themeButton->geometry().right() > toolBar->width() - 40);

    // The canvas tool column shows its actions' tool tips.
    auto* addTable = window->findChild<QToolButton*>(QStringLiteral("toolButtonAddTable"));
    QCOMPARE(addTable->defaultAction(), action("actionAdd_Table"));
    QCOMPARE(addTable->toolTip(), QStringLiteral("Add Table"));
    QCOMPARE(window->findChild<QToolButton*>(QStringLiteral("toolButtonAddView"))->toolTip(),
             QStringLiteral("Add Entity View"));
}

// Each row gives the File menu's entries before insertion and its entries after an "Import" action
// is inserted.
void TestMainWindow::importEntryGoesAboveQuit_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expected");
    // "E&xit" does not contain the word "exit" because of the ampersand, so no quit entry is found
    // and Import is appended at the end.
    QTest::newRow("mnemonic keeps Exit from matching")
        << QStringList{"Open", "E&xit"} << QStringList{"Open", "E&xit", "Import"};
    // Import goes right before the first quit entry, and entries after it stay in place.
    QTest::newRow("Quit") << QStringList{"Open", "Quit", "Other"} << QStringList{"Open", "Import", "Quit", "Other"};
    // The match ignores case and needs only the word, not the whole text.
    QTest::newRow("exit in any case") << QStringList{"Save", "EXIT now"} << QStringList{"Save", "Import", "EXIT now"};
    // A File menu with no entries just receives Import.
    QTest::newRow("empty menu") << QStringList{} << QStringList{"Import"};
}

void TestMainWindow::importEntryGoesAboveQuit()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expected);
    // A standalone menu bar, so insertBeforeQuitEntry is tested as a static function without the
    // main window.
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("File"));
    for (const QString& e : entries)
        file->addAction(e);
    QAction import(QStringLiteral("Import"));
    MainWindow::insertBeforeQuitEntry(&bar, &import);
    QCOMPARE(actionTexts(file->actions()), expected);

    // A menu bar with no menus at all: the action must end up nowhere.
    QMenuBar empty;
    QAction other(QStringLiteral("Import"));
    MainWindow::insertBeforeQuitEntry(&empty, &other);
    QVERIFY(other.associatedObjects().isEmpty());
    // A bare action on the bar is not a menu, so again nothing is inserted.
    QMenuBar plain;
    plain.addAction(QStringLiteral("Not a menu"));
    MainWindow::insertBeforeQuitEntry(&plain, &other);
    QVERIFY(other.associatedObjects().isEmpty());
}

void TestMainWindow::headerBarAndStatusBarAtStart()
{
    auto* header = window->findChild<QDockWidget*>(QStringLiteral("dockWidgetPrjModDiag"));
    // The project/model/diagram header is docked at the top.
    QCOMPARE(window->dockWidgetArea(header), Qt::TopDockWidgetArea);

    auto* combo = window->findChild<QComboBox*>(QStringLiteral("comboBoxDatabase"));
    QStringList dialects;
    for (int i = 0; i < combo->count(); ++i)
        dialects << combo->itemText(i);
    // The dialect list in its expected order, with Conceptual ER first and selected at start.
    QCOMPARE(dialects, (QStringList{"Conceptual ER", "CSV files", "Parquet", "Databricks", "DuckDB", "MySQL",
                                    "Oracle", "PostgreSQL", "SQLite", "SQL Server"}));
    auto* scene = qobject_cast<ERScene*>(view()->scene());
    QVERIFY(scene);
    QCOMPARE(scene->dialect(), QStringLiteral("Conceptual ER"));
    // Changing the combo box text must reach the scene's dialect at once, without waiting for
    // events.
    combo->setCurrentText(QStringLiteral("PostgreSQL"));
    QCOMPARE(scene->dialect(), QStringLiteral("PostgreSQL"));

    auto* explorer = window->findChild<QDockWidget*>(QStringLiteral("dockWidget"));
    QVERIFY(explorer->isVisible());
    QCOMPARE(explorer->windowTitle(), QStringLiteral("Model Explorer"));

    // With no file loaded, the file name label shows "No file" and the alerts button is disabled.
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("labelFileName"))->text(), QStringLiteral("No file"));
    auto* alerts = window->findChild<QToolButton*>(QStringLiteral("buttonAlerts"));
    QVERIFY(!alerts->isEnabled());
    // The zoom slider holds percent: 10 to 400, starting at 100, which matches the view's zoom
    // bounds of 0.1 to 4.0 used in viewZoomMovesSlider.
    QCOMPARE(slider()->minimum(), 10);
    QCOMPARE(slider()->maximum(), 400);
    QCOMPARE(slider()->value(), 100);
    QCOMPARE(slider()->toolTip(), QStringLiteral("Zoom 100%"));
    QCOMPARE(zoomLabel()->text(), QStringLiteral("100%"));
    QCOMPARE(window->findChild<QToolButton*>(QStringLiteral("buttonFitAll"))->defaultAction(),
             action("actionFit_All"));
    // The zoom controls sit at the right end of the status bar.
    auto* zoomFrame = window->findChild<QFrame*>(QStringLiteral("zoomFrame"));
    auto* alertsFrame = window->findChild<QFrame*>(QStringLiteral("alertsFrame"));
    // Larger x means further right, so the zoom controls sit to the right of the alerts.
    QVERIFY(zoomFrame->x() > alertsFrame->x());
    // A new window starts with an empty scene and an idle busy spinner.
    QVERIFY(view()->scene()->items().isEmpty());
    QCOMPARE(window->findChild<BusySpinnerWidget*>()->isBusy(), false);
}

// Each row gives the path passed in, the label text expected and the tool tip expected on both the
// label and its frame.
void TestMainWindow::filePathDisplay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("tip");
    // The label shows only the file name; the full path goes in the tool tip.
    QTest::newRow("path") << "/home/u/models/shop.json" << "shop.json" << "/home/u/models/shop.json";
    // An empty path falls back to "No file" in both the text and the tool tip.
    QTest::newRow("empty") << "" << "No file" << "No file";
    // HTML-looking names must show literally, which the Qt::PlainText check in filePathDisplay()
    // enforces.
    QTest::newRow("markup in a name") << "/tmp/<img src=x><b>.json" << "<img src=x><b>.json"
                                      << "/tmp/<img src=x><b>.json";
}

void TestMainWindow::filePathDisplay()
{
    QFETCH(QString, path);
    QFETCH(QString, shown);
    QFETCH(QString, tip);
    window->setFilePathDisplay(path);
    auto* label = window->findChild<QLabel*>(QStringLiteral("labelFileName"));
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->toolTip(), tip);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(window->findChild<QFrame*>(QStringLiteral("filenameFrame"))->toolTip(), tip);
}

void TestMainWindow::themeToggledTwiceRestoresIconsAndPalette()
{
    // Records each action's icon cache key before toggling; a changed key shows the icon was
    // replaced.
    QHash<QAction*, qint64> actionIcons;
    for (QAction* a : window->findChildren<QAction*>()) {
        if (!a->icon().isNull())
            actionIcons.insert(a, a->icon().cacheKey());
    }
    // At least 30 actions must carry icons, so the change count below is not trivially met.
    QVERIFY(actionIcons.size() >= 30);
    auto* alerts = window->findChild<QToolButton*>(QStringLiteral("buttonAlerts"));
    const qint64 alertsIcon = alerts->icon().cacheKey();
    const QColor lightWindow = QApplication::palette().color(QPalette::Window);
    const QString lightSheet = qApp->styleSheet();
    // Baseline palette and style sheet for the Light theme, checked before the toggle.
    QCOMPARE(lightWindow, QColor(0xf3, 0xf3, 0xf3));
    QVERIFY(lightSheet.startsWith(QLatin1String("/* Quillmap: light theme */")));

    action("actionToggle_Theme")->trigger();
    QCOMPARE(ThemeManager::instance().kind(), ThemeKind::Dark);
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x2b, 0x2b, 0x2b));
    QVERIFY(qApp->styleSheet().startsWith(QLatin1String("/* Quillmap: dark theme */")));
    auto* tree = window->findChild<QWidget*>(QStringLiteral("treeViewProject"));
    QCOMPARE(tree->palette().color(QPalette::Base), QColor(0x31, 0x33, 0x35));
    int changed = 0;
    // Every recorded icon must have changed in the Dark theme, not just some of them.
    for (auto it = actionIcons.cbegin(); it != actionIcons.cend(); ++it) {
        if (it.key()->icon().cacheKey() != it.value())
            ++changed;
    }
    QCOMPARE(changed, actionIcons.size());
    // The alerts button, a plain tool button rather than an action, is rethemed as well.
    QVERIFY(alerts->icon().cacheKey() != alertsIcon);
    // A dark glyph turns light.
    const QImage saveDark = action("action_Save")->icon().pixmap(QSize(16, 16)).toImage();
    int lightPixels = 0;
    for (int y = 0; y < saveDark.height(); ++y)
        for (int x = 0; x < saveDark.width(); ++x)
            if (saveDark.pixelColor(x, y).alpha() > 200 && saveDark.pixelColor(x, y).lightness() > 180)
                ++lightPixels;
    QVERIFY(lightPixels > 10);

    // Ctrl+T on the canvas runs the same toggle.
    window->findChild<QAction*>(QStringLiteral("actionThemeShortcut"))->trigger();
    // The second toggle must restore the Light palette, style sheet and tree base exactly.
    QCOMPARE(ThemeManager::instance().kind(), ThemeKind::Light);
    QCOMPARE(QApplication::palette().color(QPalette::Window), lightWindow);
    QCOMPARE(qApp->styleSheet(), lightSheet);
    QCOMPARE(tree->palette().color(QPalette::Base), QColor(0xff, 0xff, 0xff));
    // Equal cache keys mean the original icons come back, not newly made copies.
    for (auto it = actionIcons.cbegin(); it != actionIcons.cend(); ++it)
        QCOMPARE(it.key()->icon().cacheKey(), it.value());
    QCOMPARE(alerts->icon().cacheKey(), alertsIcon);
    // The theme manager's colour set must equal the stock light colours again.
    QCOMPARE(ThemeManager::instance().colors(), ThemeManager::lightColors());
}

// A tool button created after the window was built must still be rethemed when
// applyThemedToolButtonIcons runs.
void TestMainWindow::toolButtonAddedLaterGetsThemedIcons()
{
    auto* button = new QToolButton(window->statusBar());
    // A flat dark 16×16 glyph, so the centre pixel after theming is known exactly.
    QPixmap glyph(16, 16);
    glyph.fill(QColor(0x1e, 0x1e, 0x1e));
    button->setIcon(QIcon(glyph));
    const qint64 designed = button->icon().cacheKey();

    window->applyThemedToolButtonIcons(ThemeKind::Dark);
    // In Dark, the centre pixel of the dark fill must come out as 0xe1 grey.
    QCOMPARE(button->icon().pixmap(QSize(16, 16)).toImage().pixelColor(8, 8).rgb(),
             QColor(0xe1, 0xe1, 0xe1).rgb());
    window->applyThemedToolButtonIcons(ThemeKind::Light);
    // Back in Light, the button gets back the very icon it was given.
    QCOMPARE(button->icon().cacheKey(), designed);

    // A button that goes away leaves nothing behind to touch.
    delete button;
    // Passes as long as this call does not crash on the deleted button.
    window->applyThemedToolButtonIcons(ThemeKind::Dark);
}

void TestMainWindow::sliderDrivesViewZoom()
{
    // Setting the slider drives the view: 250 becomes zoom 2.5, and the view transform's
    // horizontal scale matches it.
    slider()->setValue(250);
    QCOMPARE(view()->zoom(), 2.5);
    QCOMPARE(view()->transform().m11(), 2.5);
    // The label and the slider's tool tip both show the percent.
    QCOMPARE(zoomLabel()->text(), QStringLiteral("250%"));
    QCOMPARE(slider()->toolTip(), QStringLiteral("Zoom 250%"));
    QCOMPARE(slider()->value(), 250);
}

// Each row gives a zoom set on the view, the slider value it must produce and the label text.
void TestMainWindow::viewZoomMovesSlider_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("sliderValue");
    QTest::addColumn<QString>("label");
    // 1.2304 × 100 = 123.04, which rounds to 123.
    QTest::newRow("just above 1.23") << 1.2304 << 123 << "123%";
    // 1.125 × 100 = 112.5, and qRound rounds the half up to 113.
    QTest::newRow("halves away from zero") << 1.125 << 113 << "113%";
    // The view clamps 10.0 to 4.0, so the slider reads 400; 0.01 clamps to 0.1, so it reads 10.
    QTest::newRow("clamped by the view at 400") << 10.0 << 400 << "400%";
    QTest::newRow("clamped by the view at 10") << 0.01 << 10 << "10%";
}

void TestMainWindow::viewZoomMovesSlider()
{
    QFETCH(double, zoom);
    QFETCH(int, sliderValue);
    QFETCH(QString, label);
    view()->setZoom(zoom);
    QCOMPARE(slider()->value(), sliderValue);
    QCOMPARE(zoomLabel()->text(), label);
    QCOMPARE(slider()->toolTip(), QStringLiteral("Zoom ") + label);
    // Moving the slider did not push a rounded zoom back into the view.
    QCOMPARE(view()->zoom(), qBound(0.1, zoom, 4.0));
}

void TestMainWindow::fitBelowTheSliderRange()
{
    // A huge rectangle makes fitAll choose a zoom below the view's 0.1 lower bound, a bound
    // setZoom and zoomIn keep.
    view()->scene()->addRect(0, 0, 200000, 100000);
    view()->fitAll();
    const double fitted = view()->zoom();
    QVERIFY(fitted < 0.1);
    // The slider moved to its end; the label and the view keep the fit.
    QCOMPARE(slider()->value(), 10);
    // The label shows the true fitted zoom, not the slider's 10%: a fit of 0.04 would read "4%".
    QCOMPARE(zoomLabel()->text(), QStringLiteral("%1%").arg(qRound(fitted * 100)));
    QCOMPARE(view()->zoom(), fitted);

    // With the slider already at its end, the label keeps the true value.
    view()->fitAll();
    QCOMPARE(slider()->value(), 10);
    QCOMPARE(zoomLabel()->text(), QStringLiteral("%1%").arg(qRound(fitted * 100)));
    // The next zoom step clamps again.
    view()->zoomIn();
    // One zoom-in step from below the range lands on the lower bound 0.1.
    QCOMPARE(view()->zoom(), 0.1);
}

void TestMainWindow::zoomActions()
{
    // Starting away from 1:1, so Reset Zoom has something to undo.
    view()->setZoom(2.0);
    action("actionReset_Zoom")->trigger();
    QCOMPARE(view()->zoom(), 1.0);
    QCOMPARE(slider()->value(), 100);
    action("actionZoom_In")->trigger();
    // One zoom-in step from 1.0 gives 1.25, and one zoom-out step from there returns to 1.0.
    QCOMPARE(view()->zoom(), 1.25);
    QCOMPARE(slider()->value(), 125);
    action("actionZoom_Out")->trigger();
    QCOMPARE(view()->zoom(), 1.0);
    // A small rectangle makes Fit All zoom in above 1.0, and the slider follows as the rounded
    // percent.
    view()->scene()->addRect(0, 0, 40, 30);
    action("actionFit_All")->trigger();
    QVERIFY(view()->zoom() > 1.0);
    QCOMPARE(slider()->value(), qRound(view()->zoom() * 100));
    // Zoom In uses the platform's standard zoom-in key sequence.
    QCOMPARE(QKeySequence(QKeySequence::ZoomIn), action("actionZoom_In")->shortcut());
}

void TestMainWindow::explorerActionFollowsDock()
{
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("dockWidget"));
    QAction* toggle = action("actionShow_Properties");
    // Triggering hides the dock and renames the action to offer showing it again.
    toggle->trigger();
    QVERIFY(!dock->isVisible());
    QCOMPARE(toggle->text(), QStringLiteral("Show Sidebar"));
    // The checked state follows the dock's visibility with a delay, so it is polled with QTRY.
    QTRY_VERIFY(!toggle->isChecked());
    toggle->trigger();
    QVERIFY(dock->isVisible());
    QCOMPARE(toggle->text(), QStringLiteral("Hide Sidebar"));
    QTRY_VERIFY(toggle->isChecked());
    // Closing the dock itself, without the action, must uncheck the action too.
    dock->close();
    QTRY_VERIFY(!toggle->isChecked());
}

void TestMainWindow::aboutDialogShowsVersionAndCloses()
{
    // The About dialog is parented to the window, so findChild can reach it.
    action("actionAbout_Quillmap")->trigger();
    // QPointer turns null once the dialog is deleted, which shows that closing deletes it.
    QPointer<AboutDialog> about = window->findChild<AboutDialog*>();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QVERIFY(about->isModal());
    auto* text = about->findChild<QPlainTextEdit*>(QStringLiteral("plainTextEditAbout"));
    // The text must start with the version line followed by an empty line, and must not be
    // editable or selectable.
    QVERIFY(text->toPlainText().startsWith(QStringLiteral("Version 0.1.351\n\n")));
    QCOMPARE(text->textInteractionFlags(), Qt::NoTextInteraction);

    about->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // Deletion happens later, so the test polls until the pointer is null.
    QTRY_VERIFY(about.isNull());

    // Escape closes it as well.
    action("actionAbout_Quillmap")->trigger();
    about = window->findChild<AboutDialog*>();
    QVERIFY(about);
    // A second opening must be found again, since the first dialog is gone.
    QTest::keyClick(about, Qt::Key_Escape);
    QTRY_VERIFY(about.isNull());
}

// Each row gives the view zoom and whether all row labels are built before the pixels are read.
void TestMainWindow::emptyTypeShowsWholePlaceholder_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("labels");
    QTest::newRow("100 %") << 1.0 << false;
    QTest::newRow("258 %") << 2.58 << false;
    QTest::newRow("258 %, the row's labels made") << 2.58 << true;
}

// A row without a type shows the grey placeholder "type" whole, not a
// letter of it.
void TestMainWindow::emptyTypeShowsWholePlaceholder()
{
    // QTemporaryDir removes the file and its folder when the test ends.
    QFETCH(double, zoom);
    QFETCH(bool, labels);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("untyped.json"));
    // One entity with one attribute whose type is the empty string, so the row must show the grey
    // "type" placeholder.
    const QJsonObject row{{"name", "a"}, {"type", ""}};
    const QJsonObject entity{{"id", "e"}, {"title", "untyped"}, {"x", 0}, {"y", 0}, {"attributes", QJsonArray{row}}};
    writeFile(path, QJsonDocument(QJsonObject{{"type", "er-diagram"}, {"entities", QJsonArray{entity}}}).toJson());
    // The open-file dialog is replaced by a function that returns the written path whatever it is
    // asked.
    DialogHooks::setOpenFileNameHook([path](QWidget*, const QString&, const QString&, const QString&) { return path; });
    window->loadDiagram();
    // Loading finishes asynchronously, so the test waits for the window to go idle before reading
    // the scene.
    QVERIFY(waitUntilIdle(window.get()));
    // Hooks are cleared right away, so later tests get the normal dialogs.
    DialogHooks::resetHooks();
    const QList<EntityItem*> entities = canvasScene(window.get())->entityItems();
    QCOMPARE(entities.size(), 1);
    // The third row builds the row labels first, covering that drawing path as well.
    if (labels)
        entities.first()->makeAllRowLabels();
    ERView* view = canvasView(window.get());
    view->setZoom(zoom);
    // Centring the entity puts the measured cell inside the viewport, which the contains() check
    // below demands.
    view->centerOn(entities.first());
    // Lets the view repaint at the new zoom before the grab.
    QCoreApplication::processEvents();

    // The right half of the row, inside the border: only the placeholder
    // leaves marks there.
    const QRectF box = entities.first()->mapRectToScene(entities.first()->rect());
    // The cell runs from the box's centre to 3 scene units short of its right edge, one row tall
    // starting at the first row, so the border stays outside it.
    const QRect cell = view->mapFromScene(QRectF(box.center().x(), box.top() + EntityItem::FirstRowY,
                                                 box.width() / 2 - 3, EntityItem::RowHeight))
                           .boundingRect();
    QVERIFY(view->viewport()->rect().contains(cell));
    const QImage image = view->viewport()->grab(cell).toImage();
    // The face: the lightness most met.
    QMap<int, int> lightness;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++lightness[image.pixelColor(x, y).lightness()];
    int face = 0;
    // lightness.value(face) yields 0 for a missing key, so the first value in the map becomes the
    // starting face.
    for (auto l = lightness.cbegin(); l != lightness.cend(); ++l)
        face = l.value() > lightness.value(face) ? l.key() : face;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any pixel more than 40 away from the face counts as ink, and the leftmost and
            // rightmost ink columns give the drawn width.
            if (std::abs(image.pixelColor(x, y).lightness() - face) > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // The row font is the title font without bold.
    QFont rowFont = entities.first()->titleLabel()->font();
    rowFont.setBold(false);
    const qreal shown = QFontMetricsF(rowFont).horizontalAdvance(QStringLiteral("type"));
    // The ink must span at least three quarters of the scaled width of "type": with an advance of
    // 25 px at zoom 2.58 that is 0.75 × 25 × 2.58 ≈ 48.4 px. A single letter would be far
    // narrower.
    QVERIFY2(right - left + 1 >= 0.75 * shown * zoom,
             qPrintable(QStringLiteral("%1 px of the placeholder's %2").arg(right - left + 1).arg(shown * zoom)));
}

QUILLMAP_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
