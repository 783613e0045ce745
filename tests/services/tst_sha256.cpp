#include "services/sha256.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>

using namespace tarvo;

// The cache's keys and entry checks: the digest must be SHA-256's whichever way it is made.
class TestSha256 : public QObject
{
    Q_OBJECT

private slots:
    void sameAsQt_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("piece"); // fed in pieces of this size
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("one byte") << 1 << 1;
        QTest::newRow("block edge") << 64 << 64;
        QTest::newRow("odd pieces") << 1000 << 7;
        QTest::newRow("a megabyte and a bit") << (1 << 20) + 3 << (1 << 20);
    }

    void sameAsQt()
    {
        QFETCH(int, size);
        QFETCH(int, piece);
        QByteArray data(size, Qt::Uninitialized);
        QRandomGenerator generator(size);
        for (char& byte : data)
            byte = char(generator.bounded(256));
        Sha256 hash;
        for (int at = 0; at < size; at += piece)
            hash.add(data.constData() + at, std::min(piece, size - at));
        const QByteArray expected = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        QCOMPARE(hash.result(), expected);
        QCOMPARE(Sha256::of(data.constData(), data.size()), expected);
    }

    // Where libcrypto is installed (it is wherever the tests run) it is the one used.
    void usesLibcrypto() { QVERIFY(Sha256::accelerated()); }
};

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"
