/*
 * Pins down the list search and the two filters for single characters with tables of inputs and
 * expected results. The search takes the index to continue after and returns the next match or -1.
 * Each filter hands back an accepted character unchanged and a null QChar for a refused one.
 */
#include "tracklist/key_filters.h"
#include "tracklist/search.h"

#include <QTest>

using namespace tarvo;

class TestSearchFilters : public QObject
{
    Q_OBJECT
private slots:
    void searchList_data();
    void searchList();
    void charFilter_data();
    void charFilter();
    void digitFilter_data();
    void digitFilter();
};

void TestSearchFilters::searchList_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("found");

    const QStringList latin{"Alpha.mp3", "beta.mp3", "ALPHA-2.mp3"};
    // The search begins at the entry after start, so -1 covers the whole list and passing the last
    // hit finds the next one: from 0, "alpha" is found at 2. It doesn't wrap round to the top.
    QTest::newRow("from the top") << latin << "alpha" << -1 << 0;
    QTest::newRow("after a hit") << latin << "alpha" << 0 << 2;
    QTest::newRow("after the last hit") << latin << "alpha" << 2 << -1;
    QTest::newRow("upper case sought") << latin << "BETA" << -1 << 1;
    QTest::newRow("extension matches") << latin << "MP3" << 1 << 2;
    QTest::newRow("empty text") << latin << "" << -1 << -1;
    QTest::newRow("empty list") << QStringList() << "a" << -1 << -1;
    QTest::newRow("start beyond the end") << latin << "beta" << 5 << -1;
    const QStringList cyrillic{"Песня.mp3", "песня 2.mp3", "ПЕСНЯ.mp3"};
    // Case is ignored for Latin letters only: the lower-case word skips entry 0 with its capital
    // and matches entry 1, while "MP3" two rows below still matches "mp3".
    QTest::newRow("cyrillic exact") << cyrillic << "песня" << -1 << 1;
    QTest::newRow("cyrillic capitals not folded") << cyrillic << "ПЕСНЯ" << -1 << 2;
    QTest::newRow("cyrillic with latin part") << cyrillic << "Песня.MP3" << -1 << 0;
}

void TestSearchFilters::searchList()
{
    QFETCH(QStringList, items);
    QFETCH(QString, search);
    QFETCH(int, start);
    QTEST(SearchList(items, search, start), "found");
}

void TestSearchFilters::charFilter_data()
{
    QTest::addColumn<QString>("characters");
    QTest::addColumn<bool>("passes");
    QTest::newRow("the sixteen refused") << QStringLiteral("+=[]:;,./\\*«<>|\"") << false;
    QTest::newRow("letters and digits") << QStringLiteral("aZяЁ09") << true;
    QTest::newRow("right guillemet, space, dash") << QStringLiteral("» -_()!'") << true;
}

void TestSearchFilters::charFilter()
{
    QFETCH(QString, characters);
    QFETCH(bool, passes);
    // The flag holds for every character of the row, so accepted and refused characters can't
    // share one.
    for (const QChar ch : characters)
        QCOMPARE(CharFilter(ch), passes ? ch : QChar());
}

void TestSearchFilters::digitFilter_data()
{
    QTest::addColumn<QString>("characters");
    QTest::addColumn<bool>("passes");
    QTest::newRow("digits") << QStringLiteral("0123456789") << true;
    QTest::newRow("backspace") << QString(QChar(8)) << true;
    QTest::newRow("sign, point, letters") << QStringLiteral("-+.,e ") << false;
    // These count as digits in Unicode, yet only 0 to 9 may pass, so a test like QChar::isDigit
    // would be too wide.
    QTest::newRow("other scripts' digits") << QStringLiteral("٣५") << false;
}

void TestSearchFilters::digitFilter()
{
    QFETCH(QString, characters);
    QFETCH(bool, passes);
    for (const QChar ch : characters)
        QCOMPARE(DigitFilter(ch), passes ? ch : QChar());
}

QTEST_GUILESS_MAIN(TestSearchFilters)
#include "tst_search_filters.moc"
