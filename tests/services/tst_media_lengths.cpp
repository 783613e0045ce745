/*
 * Checks that MediaLengths measures few files at once, does not repeat work already queued or
 * known, and retries files that failed. The real measuring is replaced by a GatedMeasure, whose
 * semaphore lets a test hold the workers still while it looks at them.
 */
#include "services/media_lengths.h"

#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace tarvo;

namespace
{

// A measure that holds every call at a gate the test opens, and counts what it saw.
struct GatedMeasure {
    // The semaphore, atomics and mutex cannot be copied, so the tests hand MediaLengths a lambda
    // that refers to this object, which must outlive it.
    QSemaphore gate;
    std::atomic_int inside{0};
    std::atomic_int mostAtOnce{0};
    QMutex mutex;
    QHash<QString, int> calls;

    double operator()(const QString& path)
    {
        const int now = ++inside;
        int most = mostAtOnce;
        // A failed exchange reloads most, so the loop ends once this count is stored or another
        // thread has stored one at least as high.
        while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
        }
        {
            // The lock is dropped before the gate; held while waiting, it would block the other
            // workers and callsOf().
            QMutexLocker lock(&mutex);
            ++calls[path];
        }
        gate.acquire();
        --inside;
        return path.endsWith("bad") ? -1 : path.size();
    }
    int callsOf(const QString& path)
    {
        QMutexLocker lock(&mutex);
        return calls.value(path);
    }
};

} // namespace

class TestMediaLengths : public QObject
{
    Q_OBJECT
private slots:
    void fewAtOnceEachPathOnce();
    void unreadableTriedAgainKnownNot();
};

void TestMediaLengths::fewAtOnceEachPathOnce()
{
    GatedMeasure measure;
    MediaLengths lengths(
        [&measure](const QString& path, const std::atomic_bool&) { return measure(path); }, 2);
    // A failed check must not leave the workers held: the destructor waits for them.
    const auto open = qScopeGuard([&measure] { measure.gate.release(1000); });
    QSignalSpy measured(&lengths, &MediaLengths::measured);
    // Sizes run from 2 to 7, so each path has its own expected length and a mix-up would show.
    const QStringList paths{"/a", "/bb", "/ccc", "/dddd", "/eeeee", "/ffffff"};
    lengths.request(paths + QStringList{"/a", "/bb"});
    QVERIFY(lengths.busy());
    // Two workers wait at the gate while four paths are still queued.
    QTRY_COMPARE(measure.inside.load(), 2);
    lengths.request(paths); // all queued or running: nothing more
    QVERIFY(!lengths.seconds("/a"));

    measure.gate.release(int(paths.size()));
    QTRY_VERIFY(!lengths.busy());
    QCOMPARE(measured.size(), paths.size());
    QCOMPARE(measure.mostAtOnce.load(), 2);
    for (const QString& path : paths) {
        QCOMPARE(measure.callsOf(path), 1);
        // -2 stands for no answer, as the measure itself gives -1 or a positive size.
        QCOMPARE(lengths.seconds(path).value_or(-2), double(path.size()));
    }
}

void TestMediaLengths::unreadableTriedAgainKnownNot()
{
    GatedMeasure measure;
    // More permits than calls, so nothing waits at the gate in this test.
    measure.gate.release(100);
    MediaLengths lengths(
        [&measure](const QString& path, const std::atomic_bool&) { return measure(path); }, 4);
    lengths.request({"/good", "/bad"});
    QTRY_VERIFY(!lengths.busy());
    QCOMPARE(lengths.seconds("/bad").value_or(-2), -1.0);

    // Only "/bad" is measured anew: its count reaches 2, while "/good" stays at 1 and keeps its 5.
    lengths.request({"/good", "/bad"});
    QVERIFY(lengths.busy());
    QVERIFY(!lengths.seconds("/bad")); // being measured again
    QTRY_VERIFY(!lengths.busy());
    QCOMPARE(measure.callsOf("/bad"), 2);
    QCOMPARE(measure.callsOf("/good"), 1);
    QCOMPARE(lengths.seconds("/good").value_or(-2), 5.0);
}

QTEST_GUILESS_MAIN(TestMediaLengths)
#include "tst_media_lengths.moc"
