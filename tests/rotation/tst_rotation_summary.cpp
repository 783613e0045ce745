#include "jobs/rotation/rotation_summary.h"

#include <QHash>
#include <QTest>

using namespace tarvo;

class TestRotationSummary : public QObject
{
    Q_OBJECT
private slots:
    void playTime_data();
    void playTime();
    void summaryLine_data();
    void summaryLine();
};

void TestRotationSummary::playTime_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0.0 << "0:00";
    QTest::newRow("rounded up to a minute") << 59.5 << "1:00";
    QTest::newRow("just under an hour") << 3599.4 << "59:59";
    QTest::newRow("an hour") << 3600.0 << "1:00:00";
    QTest::newRow("ten hours and five seconds") << 36005.0 << "10:00:05";
}

void TestRotationSummary::playTime()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(playTimeText(seconds), text);
    QCOMPARE(entryLengthText(seconds), text);
}

// A plan written as "R:a=30 M:b=? M:c" (kind, name, seconds; "?" unreadable, none:
// still being measured) and the line under the preview.
void TestRotationSummary::summaryLine_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty plan") << ""
                                << "Музыка: 0, ролики: 0, время звучания: 0:00";
    QTest::newRow("repeats counted") << "R:r=15 M:a=20.4 R:r=15 M:b=14.9"
                                     << "Музыка: 2, ролики: 2, время звучания: 1:05";
    QTest::newRow("being measured, each file once")
        << "R:r=15 M:a R:r=15 M:a M:b=1"
        << "Музыка: 3, ролики: 2, время звучания: измеряется, осталось файлов: 1";
    QTest::newRow("unreadable named once")
        << "M:a=60 M:bad=? R:r=5 M:bad=?"
        << "Музыка: 3, ролики: 1, время звучания: не менее 1:05. Не удалось прочитать: bad";
    QTest::newRow("many unreadable")
        << "M:u1=? M:u2=? M:u3=? M:u4=? M:u5=? M:u6=? M:u7=?"
        << "Музыка: 7, ролики: 0, время звучания: не менее 0:00. Не удалось прочитать: "
           "u1, u2, u3, u4, u5 и ещё 2";
    QTest::newRow("over an hour") << "M:a=3000 M:b=1205"
                                  << "Музыка: 2, ролики: 0, время звучания: 1:10:05";
}

void TestRotationSummary::summaryLine()
{
    QFETCH(QString, plan);
    QFETCH(QString, line);
    QStringList paths;
    QStringList types;
    QHash<QString, double> lengths;
    for (const QString& entry : plan.split(' ', Qt::SkipEmptyParts)) {
        const QString kind = entry.section(':', 0, 0);
        const QString name = entry.section(':', 1).section('=', 0, 0);
        const QString seconds = entry.section('=', 1);
        paths << "/in/" + name;
        types << kind;
        if (seconds == "?")
            lengths.insert(paths.last(), -1);
        else if (!seconds.isEmpty())
            lengths.insert(paths.last(), seconds.toDouble());
    }
    const RotationTotals totals =
        rotationTotals(paths, types, [&lengths](const QString& path) -> std::optional<double> {
            if (!lengths.contains(path))
                return std::nullopt;
            return lengths.value(path);
        });
    QCOMPARE(rotationSummaryText(totals), line);
}

QTEST_GUILESS_MAIN(TestRotationSummary)
#include "tst_rotation_summary.moc"
