// When a tool run is stopped for time: at its bound when it says nothing of its progress;
// when it does, only once its progress has stood still for a whole bound, or at the
// ceiling of ten bounds. Time is given, never waited for.
#include "services/tool_time_bound.h"

#include <QList>
#include <QPair>
#include <QTest>

using namespace tarvo;
using Verdict = ToolTimeBound::Verdict;

Q_DECLARE_METATYPE(ToolTimeBound::Verdict)

class TestToolTimeBound : public QObject
{
    Q_OBJECT

private slots:
    // (milliseconds since the start, media seconds reported) pairs, then the verdict at a
    // moment, with a bound of 1000 ms.
    void verdict_data()
    {
        using Heard = QList<QPair<qint64, double>>;
        QTest::addColumn<Heard>("heard");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("silent, within its bound") << Heard{} << qint64(999) << Verdict::Running;
        QTest::newRow("silent, at its bound") << Heard{} << qint64(1000) << Verdict::TimedOut;
        QTest::newRow("advancing, past its bound")
            << Heard{{500, 1}, {1400, 2}, {2300, 3}} << qint64(3000) << Verdict::Running;
        QTest::newRow("advanced, then a whole bound still")
            << Heard{{500, 1}, {1400, 2}} << qint64(2400) << Verdict::Stalled;
        QTest::newRow("the same reading again is no advance")
            << Heard{{500, 1}, {1400, 1}} << qint64(1500) << Verdict::Stalled;
        QTest::newRow("a reading back in time is no advance")
            << Heard{{500, 2}, {1400, 1}} << qint64(1500) << Verdict::Stalled;
        QTest::newRow("time zero reported is a first reading")
            << Heard{{900, 0}} << qint64(1500) << Verdict::Running;
        QTest::newRow("advancing, at the ceiling")
            << Heard{{9500, 30}, {9900, 31}} << qint64(10000) << Verdict::TimedOut;
    }
    void verdict()
    {
        using Heard = QList<QPair<qint64, double>>;
        QFETCH(Heard, heard);
        QFETCH(qint64, now);
        QFETCH(Verdict, verdict);
        ToolTimeBound bound(1000);
        for (const auto& [at, seconds] : heard)
            bound.heard(seconds, at);
        QCOMPARE(bound.verdict(now), verdict);
    }

    // No bound: never stopped, whatever it says or does not.
    void noBound()
    {
        ToolTimeBound bound(0);
        QCOMPARE(bound.verdict(1'000'000'000), Verdict::Running);
        bound.heard(3, 5);
        QCOMPARE(bound.verdict(1'000'000'000), Verdict::Running);
    }

    // Every schedule of readings on a small grid: the run is stopped exactly when it has
    // not advanced for a bound (silent from the start counts as never advanced), or at the
    // ceiling once it has advanced, and the bound named in its report is the one passed.
    void everySmallSchedule()
    {
        const qint64 boundMs = 4;
        const qint64 ceiling = ToolTimeBound::AdvancingBounds * boundMs;
        // At each of the first 12 moments the tool says nothing, repeats itself or advances.
        for (int schedule = 0; schedule < 1 << 12; ++schedule) {
            ToolTimeBound bound(boundMs);
            double reached = -1;
            qint64 advancedAt = -1;
            for (qint64 now = 0; now <= ceiling + 2; ++now) {
                const bool says = now < 12 && (schedule >> now & 1);
                if (says) {
                    const double seconds = reached + (now % 3 == 0 ? 0 : 1);
                    if (seconds > reached) {
                        reached = seconds;
                        advancedAt = now;
                    }
                    bound.heard(seconds, now);
                }
                const Verdict expected =
                    advancedAt < 0   ? (now >= boundMs ? Verdict::TimedOut : Verdict::Running)
                    : now >= ceiling ? Verdict::TimedOut
                    : now - advancedAt >= boundMs ? Verdict::Stalled
                                                  : Verdict::Running;
                if (bound.verdict(now) != expected)
                    QFAIL(qPrintable(QString("schedule %1 at %2").arg(schedule).arg(now)));
                if (expected != Verdict::Running) {
                    QCOMPARE(bound.stoppedByMs(now),
                             advancedAt >= 0 && now >= ceiling ? ceiling : boundMs);
                    break;
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestToolTimeBound)
#include "tst_tool_time_bound.moc"
