// Every number of the rotation's rule, as tarvo-cli, a shops file and the window hand it
// over: accepted within its bounds, refused past them with the bounds in the message.
#include "jobs/job_table.h"
#include "jobs/rotation/chain/airplay_report.h"
#include "jobs/rotation/rotation_build.h"

#include <QTest>

using namespace tarvo;

// Checks the limits at two levels: the option's own check called directly, then a whole request
// taken through withDefaults and prepareJob. Values stay text throughout, so signs, leading zeros
// and overlong numbers reach the checks as typed.
class TestRotationBounds : public QObject
{
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void refusedBeforeAnyPlan_data();
    void refusedBeforeAnyPlan();
};

// An empty problem column means the value is accepted. Each numeric option is tried on both limits
// and one step past them, so moving a limit means changing its rows and the hint text together.
void TestRotationBounds::checks_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");
    // Appended to each expected message for the step; + binds tighter than <<, so the joined text
    // goes in as one cell.
    const QString step = "(нужно целое число от 1 до 999)";
    QTest::newRow("step 1") << "every"
                            << "1"
                            << "";
    QTest::newRow("step 999") << "every"
                              << "999"
                              << "";
    // Leading zeros are allowed for a step: "007" counts as 7.
    QTest::newRow("step 007") << "every"
                              << "007"
                              << "";
    QTest::newRow("step 0") << "every"
                            << "0"
                            << "неверный шаг ротации: 0 " + step;
    QTest::newRow("step 1000") << "every"
                               << "1000"
                               << "неверный шаг ротации: 1000 " + step;
    QTest::newRow("step 30000000") << "every"
                                   << "30000000"
                                   << "неверный шаг ротации: 30000000 " + step;
    // Too large even for a 64-bit integer. The message must still quote the digits as typed, not a
    // wrapped or zeroed number.
    QTest::newRow("step past any integer")
        << "every"
        << "99999999999999999999999"
        << "неверный шаг ротации: 99999999999999999999999 " + step;
    QTest::newRow("step negative") << "every"
                                   << "-5"
                                   << "неверный шаг ротации: -5 " + step;
    // Refused for the sign alone, as 5 itself is within 1 to 999.
    QTest::newRow("step with a sign") << "every"
                                      << "+5"
                                      << "неверный шаг ротации: +5 " + step;
    // An empty value has its own wording, because there is nothing to quote.
    QTest::newRow("step empty") << "every"
                                << ""
                                << "не указан шаг ротации " + step;

    const QString minutes = "(нужно целое число минут от 1 до 999)";
    QTest::newRow("minutes 1") << "every-minutes"
                               << "1"
                               << "";
    QTest::newRow("minutes 999") << "every-minutes"
                                 << "999"
                                 << "";
    QTest::newRow("minutes 0") << "every-minutes"
                               << "0"
                               << "неверный интервал ротации: 0 " + minutes;
    QTest::newRow("minutes 1000") << "every-minutes"
                                  << "1000"
                                  << "неверный интервал ротации: 1000 " + minutes;
    QTest::newRow("minutes 100000000") << "every-minutes"
                                       << "100000000"
                                       << "неверный интервал ротации: 100000000 " + minutes;
    // QString::arg replaces the lowest-numbered marker left in the text, so a value of "%2" put in
    // by one call could be filled by the next. The expected message keeps "%2" exactly as typed.
    QTest::newRow("minutes that name a placeholder") << "every-minutes"
                                                     << "%2"
                                                     << "неверный интервал ротации: %2 " + minutes;

    const QString gap = "(нужно целое число от 0 до 99)";
    // Zero is a valid gap, while a step or an interval starts at 1.
    QTest::newRow("gap 0") << "artist-gap"
                           << "0"
                           << "";
    QTest::newRow("gap 00") << "artist-gap"
                            << "00"
                            << "";
    QTest::newRow("gap 99") << "artist-gap"
                            << "99"
                            << "";
    QTest::newRow("gap 100") << "artist-gap"
                             << "100"
                             << "неверный интервал исполнителя: 100 " + gap;
    QTest::newRow("gap -1") << "artist-gap"
                            << "-1"
                            << "неверный интервал исполнителя: -1 " + gap;

    const QString hours = "(нужно ЧЧ:ММ-ЧЧ:ММ от 00:00 до 24:00, например 09:00-21:00)";
    QTest::newRow("hours of a day") << "hours"
                                    << "09:00-21:00"
                                    << "";
    QTest::newRow("hours round the clock") << "hours"
                                           << "00:00-24:00"
                                           << "";
    // Closing earlier than opening means the next day, so 22:00-02:00 is a span of four hours and
    // not an error.
    QTest::newRow("hours past midnight") << "hours"
                                         << "22:00-02:00"
                                         << "";
    QTest::newRow("hour 25") << "hours"
                             << "09:00-25:00"
                             << "неверные часы работы: 09:00-25:00 " + hours;
    QTest::newRow("minute 60") << "hours"
                               << "09:60-21:00"
                               << "неверные часы работы: 09:60-21:00 " + hours;
    // 24:00 is accepted as a closing time, as in 00:00-24:00 above, but not as an opening one.
    QTest::newRow("opening at 24:00") << "hours"
                                      << "24:00-09:00"
                                      << "неверные часы работы: 24:00-09:00 " + hours;
    // Hours are stricter than the step about zeros: "0009" is refused although it would read as 9.
    QTest::newRow("hours with many digits") << "hours"
                                            << "0009:00-21:00"
                                            << "неверные часы работы: 0009:00-21:00 " + hours;
}

void TestRotationBounds::checks()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    const JobDefinition job = rotationJob();
    const JobOption* checked = job.option(option);
    // Stops at an option the job does not have or one without a check, before the next line uses
    // both.
    QVERIFY(checked && checked->check);
    // The check returns its message, empty when the value passes; comparing it whole also pins the
    // bounds quoted to the user.
    QCOMPARE(checked->check(value), problem);
}

// A shops file's section and the settings file reach the rotation as request values, the
// way the shops run and the window hand them over: refused before any plan is made.
void TestRotationBounds::refusedBeforeAnyPlan_data()
{
    // The refusal is the check's message with its first letter raised: "неверный шаг" there,
    // "Неверный шаг" here. Row names use the shops file's spelling with underscores, the option
    // column the request's with hyphens.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("every = 30000000")
        << "every"
        << "30000000"
        << "Неверный шаг ротации: 30000000 (нужно целое число от 1 до 999)";
    QTest::newRow("every_minutes = 100000000")
        << "every-minutes"
        << "100000000"
        << "Неверный интервал ротации: 100000000 (нужно целое число минут от 1 до 999)";
    QTest::newRow("artist_gap = 1000")
        << "artist-gap"
        << "1000"
        << "Неверный интервал исполнителя: 1000 (нужно целое число от 0 до 99)";
}

void TestRotationBounds::refusedBeforeAnyPlan()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    const JobDefinition job = rotationJob();
    JobRequest request;
    // The test makes none of these files. The exact refusal expected is about the number, so the
    // rule has to be judged before a missing track is reported.
    request.values["music"] = QStringList{"/in/M1.mp3", "/in/M2.mp3"};
    request.values["ad"] = QStringList{"/in/R1.mp3"};
    // Asks for the plan, so the empty listing checked below shows that the refusal came first.
    request.set("plan", "1");
    request.set(option, value);
    const PreparedJob prepared = prepareJob(job, withDefaults(job, request, AppSettings{}));
    // QTEST compares with the current row's "refusal" cell directly, which is why that column has
    // no QFETCH.
    QTEST(prepared.refusal, "refusal");
    QVERIFY(prepared.listing.isEmpty());

    // The settings file's step, as the window and a left-out option take it.
    AppSettings settings;
    settings.rotationStep = "5000";
    // The row's bad value has to go, or it would still be in the request and could be refused in
    // place of the setting. With `every` left out, withDefaults fills it from rotationStep, and
    // 5000 must meet the same limit of 999 as a typed value.
    request.values.remove(option);
    QCOMPARE(prepareJob(job, withDefaults(job, request, settings)).refusal,
             QString("Неверный шаг ротации: 5000 (нужно целое число от 1 до 999)"));
}

QTEST_GUILESS_MAIN(TestRotationBounds)
#include "tst_rotation_bounds.moc"
