/*
 * Tests BusySpinnerWidget, an overlay set on a shown parent that runs one job at a time, either on
 * the GUI thread through run or on a worker thread through runInThread, and then calls the given
 * callbacks on the GUI thread. Each test records what its callbacks see into locals or an ordered
 * list, then waits with the QTRY macros until the event loop has delivered them. The checks cover
 * busy and visible state at each stage, whether eventpump reports active, the dropping of a second
 * job while busy, destruction during a worker job, geometry following the parent, and the sentence
 * the failure callback gets when a job throws.
 */
#include "app/busyspinnerwidget.h"
#include "common/testmain.h"
#include "model/eventpump.h"

#include <QAtomicInt>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>
#include <new>
#include <stdexcept>

class TestBusySpinnerWidget : public QObject
{
    Q_OBJECT

private slots:
    void guiJobRunsAfterTheOverlayAppearsThenStops();
    void workerJobCompletesOnGuiThreadWhileBusyAndAfterStopOnceIdle();
    void refusesWorkWhileBusy_data();
    void refusesWorkWhileBusy();
    void stopLeavesOverlayUpWhileWorkerRegistered();
    void destructionWaitsForWorkerAndSkipsCompletion();
    void overlayFollowsParentGeometry();
    void workerThatThrowsEndsWithASentence_data();
    void workerThatThrowsEndsWithASentence();
};

// The first callback of run is the job and the second runs once the spinner has stopped. The job
// must see the overlay up on the GUI thread with the pump active, and the second callback must see
// all three cleared.
void TestBusySpinnerWidget::guiJobRunsAfterTheOverlayAppearsThenStops()
{
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    BusySpinnerWidget spinner(&parent);

    QStringList order;
    spinner.run(
        [&] {
            QVERIFY(spinner.isBusy());
            QVERIFY(spinner.isVisible());
            QCOMPARE(QThread::currentThread(), qApp->thread());
            // The long loops of the job let the indicator turn.
            QVERIFY(eventpump::active());
            order << QStringLiteral("work");
        },
        [&] {
            QVERIFY(!spinner.isBusy());
            QVERIFY(!spinner.isVisible());
            QVERIFY(!eventpump::active());
            order << QStringLiteral("done");
        });
    // The job waits for the event loop, so the overlay can paint first.
    QVERIFY(spinner.isBusy());
    QVERIFY(order.isEmpty());
    QTRY_COMPARE(order, (QStringList{QStringLiteral("work"), QStringLiteral("done")}));
    QVERIFY(!spinner.isBusy());
}

void TestBusySpinnerWidget::workerJobCompletesOnGuiThreadWhileBusyAndAfterStopOnceIdle()
{
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    BusySpinnerWidget spinner(&parent);

    // The worker lambda captures these shared pointers by value, so what it writes from the other
    // thread goes into objects it holds itself, not into stack locals reached by reference.
    auto result = std::make_shared<QString>();
    auto workerThread = std::make_shared<QThread*>(nullptr);
    QStringList order;
    bool busyInCompletion = false;
    bool pumpingInCompletion = false;
    // Starts true, so the final check fails unless the after-stop callback really ran and saw the
    // spinner idle.
    bool busyAfterStop = true;
    // The three callbacks are the job on a worker thread, a completion on the GUI thread while
    // still busy and pumping, and a callback after stop once idle.
    spinner.runInThread(
        [result, workerThread] {
            *workerThread = QThread::currentThread();
            *result = QStringLiteral("written");
        },
        [&] {
            busyInCompletion = spinner.isBusy();
            pumpingInCompletion = eventpump::active();
            QCOMPARE(QThread::currentThread(), qApp->thread());
            order << QStringLiteral("finished:") + *result;
        },
        [&] {
            busyAfterStop = spinner.isBusy();
            order << QStringLiteral("afterStop");
        });
    QVERIFY(spinner.isBusy());
    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, (QStringList{QStringLiteral("finished:written"), QStringLiteral("afterStop")}));
    QVERIFY(busyInCompletion);
    QVERIFY(pumpingInCompletion);
    QVERIFY(!busyAfterStop);
    QVERIFY(*workerThread != nullptr);
    QVERIFY(*workerThread != qApp->thread());
    QVERIFY(!spinner.isVisible());
}

void TestBusySpinnerWidget::refusesWorkWhileBusy_data()
{
    QTest::addColumn<bool>("firstInThread");
    QTest::addColumn<bool>("secondInThread");
    QTest::newRow("gui then gui") << false << false;
    QTest::newRow("gui then worker") << false << true;
    QTest::newRow("worker then gui") << true << false;
    QTest::newRow("worker then worker") << true << true;
}

void TestBusySpinnerWidget::refusesWorkWhileBusy()
{
    QFETCH(bool, firstInThread);
    QFETCH(bool, secondInThread);
    QWidget parent;
    parent.show();
    BusySpinnerWidget spinner(&parent);

    QSemaphore release;
    QAtomicInt firstRuns = 0;
    QAtomicInt secondRuns = 0;
    bool firstDone = false;
    // In a worker row the first job blocks on the semaphore and holds the spinner busy. In a GUI
    // row the job is only queued, so the spinner is already busy when the second call comes.
    const auto firstWork = [&] {
        if (firstInThread)
            release.acquire();
        firstRuns.fetchAndAddOrdered(1);
    };
    if (firstInThread)
        spinner.runInThread(firstWork, {}, [&] { firstDone = true; });
    else
        spinner.run(firstWork, [&] { firstDone = true; });

    const auto secondWork = [&] { secondRuns.fetchAndAddOrdered(1); };
    if (secondInThread)
        spinner.runInThread(secondWork, {}, {});
    else
        spinner.run(secondWork, {});

    release.release();
    QTRY_VERIFY(firstDone);
    // The pause gives a second job time to run had it been queued, so a count of zero means it was
    // dropped, not delayed.
    QTest::qWait(20);
    QCOMPARE(firstRuns.loadAcquire(), 1);
    QCOMPARE(secondRuns.loadAcquire(), 0);
    QVERIFY(!spinner.isBusy());
}

void TestBusySpinnerWidget::stopLeavesOverlayUpWhileWorkerRegistered()
{
    QWidget parent;
    parent.show();
    BusySpinnerWidget spinner(&parent);
    QSemaphore release;
    bool finished = false;
    spinner.runInThread([&] { release.acquire(); }, {}, [&] { finished = true; });

    // Stopping while the worker still runs keeps the spinner busy and the overlay shown; the
    // after-stop callback runs only once the job returns.
    spinner.stop();
    QVERIFY(spinner.isBusy());
    QVERIFY(spinner.isVisible());

    release.release();
    QTRY_VERIFY(finished);
    QVERIFY(!spinner.isBusy());
}

void TestBusySpinnerWidget::destructionWaitsForWorkerAndSkipsCompletion()
{
    // Both are on the heap so the spinner can be destroyed through its parent in the middle of the
    // job; the 150 ms sleep keeps the job running past the delete.
    auto* parent = new QWidget;
    auto* spinner = new BusySpinnerWidget(parent);
    auto written = std::make_shared<QAtomicInt>(0);
    bool completionRan = false;
    spinner->runInThread(
        [written] {
            QThread::msleep(150);
            written->storeRelease(1);
        },
        [&] { completionRan = true; }, [&] { completionRan = true; });
    delete parent; // destroys the spinner while the job still runs

    // The flag is already set right after the delete, so the destructor waited for the worker to
    // finish.
    QCOMPARE(written->loadAcquire(), 1);
    // This lets any queued completion arrive. Neither callback may run after the spinner is gone,
    // which is why both set the same flag.
    QTest::qWait(50);
    QVERIFY(!completionRan);
}

void TestBusySpinnerWidget::overlayFollowsParentGeometry()
{
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    BusySpinnerWidget spinner(&parent);
    spinner.start();
    // Started without a job, the overlay covers the whole parent and follows a resize at once,
    // with no wait before the compare.
    QCOMPARE(spinner.geometry(), QRect(0, 0, 300, 200));
    parent.resize(520, 410);
    QCOMPARE(spinner.geometry(), QRect(0, 0, 520, 410));
    spinner.stop();
    QVERIFY(!spinner.isBusy());
    QVERIFY(!spinner.isVisible());
}

void TestBusySpinnerWidget::workerThatThrowsEndsWithASentence_data()
{
    // kind chooses the failure. 0 throws bad_alloc, 1 a runtime_error with its message and 2 an
    // int. 3 throws bad_alloc from a run job on the GUI thread, and 4 passes no worker job and
    // throws from the completion instead.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("out of memory") << 0 << BusySpinnerWidget::failureSentence(true, QString());
    QTest::newRow("an error") << 1 << BusySpinnerWidget::failureSentence(false, QStringLiteral("disk gone"));
    QTest::newRow("not an exception") << 2 << BusySpinnerWidget::failureSentence(false, QString());
    // The same on the GUI thread: a job of run, and the completion of a
    // worker job.
    QTest::newRow("GUI job out of memory") << 3 << BusySpinnerWidget::failureSentence(true, QString());
    QTest::newRow("completion out of memory") << 4 << BusySpinnerWidget::failureSentence(true, QString());
}

// A job that throws on the worker never ends the process: what it would
// have built is skipped and the user reads one sentence.
void TestBusySpinnerWidget::workerThatThrowsEndsWithASentence()
{
    QFETCH(int, kind);
    QFETCH(QString, sentence);
    QWidget parent;
    BusySpinnerWidget spinner(&parent);
    QStringList order;
    const auto job = [kind] {
        if (kind == 0 || kind >= 3)
            throw std::bad_alloc();
        if (kind == 1)
            throw std::runtime_error("disk gone");
        throw 42;
    };
    if (kind == 3) {
        spinner.run(job, [&] { order << QStringLiteral("afterStop"); }, [&](const QString& text) { order << text; });
    } else {
        spinner.runInThread(
            kind == 4 ? std::function<void()>() : job,
            [&] {
                order << QStringLiteral("finished");
                if (kind == 4)
                    job();
            },
            [&] { order << QStringLiteral("afterStop"); }, [&](const QString& text) { order << text; });
    }
    // A throwing completion has already logged "finished". In every row the failure callback runs
    // before the after-stop callback.
    const QStringList expected = kind == 4 ? QStringList{QStringLiteral("finished"), sentence, QStringLiteral("afterStop")}
                                           : QStringList{sentence, QStringLiteral("afterStop")};
    QTRY_COMPARE(order.size(), expected.size());
    QCOMPARE(order, expected);
    QVERIFY(!spinner.isBusy());
}

QUILLMAP_TEST_MAIN(TestBusySpinnerWidget)
#include "tst_busyspinnerwidget.moc"
