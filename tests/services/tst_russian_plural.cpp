/*
 * Checks the text countRu makes of a number and three noun forms, given in the order for 1, for 2
 * to 4 and for the rest. Each row pairs a count with the whole text expected.
 */
#include "services/russian_plural.h"

#include <QTest>

using namespace tarvo;

// Counts the user reads ("повторятся: 4 трека"): the noun's form follows the last one or
// two digits.
class TestRussianPlural : public QObject
{
    Q_OBJECT

private slots:
    void forms_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 треков";
        QTest::newRow("1") << qint64(1) << "1 трек";
        QTest::newRow("2") << qint64(2) << "2 трека";
        QTest::newRow("4") << qint64(4) << "4 трека";
        QTest::newRow("5") << qint64(5) << "5 треков";
        // 11 to 14 take the third form although they end in 1 to 4, and 111 and 112 below follow
        // them, so the last two digits are looked at before the last one.
        QTest::newRow("11") << qint64(11) << "11 треков";
        QTest::newRow("12") << qint64(12) << "12 треков";
        QTest::newRow("14") << qint64(14) << "14 треков";
        QTest::newRow("21") << qint64(21) << "21 трек";
        QTest::newRow("22") << qint64(22) << "22 трека";
        QTest::newRow("25") << qint64(25) << "25 треков";
        QTest::newRow("101") << qint64(101) << "101 трек";
        QTest::newRow("111") << qint64(111) << "111 треков";
        QTest::newRow("112") << qint64(112) << "112 треков";
        QTest::newRow("1000001") << qint64(1000001) << "1000001 трек";
        // In C++ -2 % 10 is -2, so the form has to come from the size of the number, while the
        // sign stays in the text.
        QTest::newRow("negative") << qint64(-2) << "-2 трека";
    }
    void forms()
    {
        QFETCH(qint64, n);
        QTEST(countRu(n, "трек", "трека", "треков"), "text");
    }
};

QTEST_GUILESS_MAIN(TestRussianPlural)
#include "tst_russian_plural.moc"
