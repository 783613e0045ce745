#include "services/media_probe.h"
#include "support/media_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

class TestMediaProbe : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void isActualBitrate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("common");
        const QString d = m_dir.path() + QLatin1Char('/');
        const QStringList k192{QStringLiteral("-b:a"), QStringLiteral("192k")};
        QTest::newRow("mono 192k 44.1 kHz mp3")
            << test::makeTone(d + "common.mp3", 1, 44100, 1, k192) << true;
        QTest::newRow("mono 192k 48 kHz mp3")
            << test::makeTone(d + "48k.mp3", 1, 48000, 1, k192) << false;
        QTest::newRow("stereo 192k mp3")
            << test::makeTone(d + "stereo.mp3", 1, 44100, 2, k192) << false;
        QTest::newRow("mono 128k mp3")
            << test::makeTone(d + "128k.mp3", 1, 44100, 1,
                              {QStringLiteral("-b:a"), QStringLiteral("128k")})
            << false;
        QTest::newRow("mp4 with mono 192k aac")
            << test::makeVideo(d + "clip.mp4", 1,
                               {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                                QStringLiteral("44100"), QStringLiteral("-c:a"),
                                QStringLiteral("aac"), QStringLiteral("-b:a"),
                                QStringLiteral("192k")})
            << false;
        QFile text(d + "notes.txt");
        text.open(QIODevice::WriteOnly);
        text.write("192 kb/s 1 channel\n");
        text.close();
        QTest::newRow("text file") << text.fileName() << false;
        QTest::newRow("missing file") << d + "missing.mp3" << false;
    }
    void isActualBitrate()
    {
        QFETCH(QString, name);
        QFETCH(bool, common);
        QVERIFY(!name.isEmpty());
        QCOMPARE(tarvo::isActualBitrate(name), common);
    }

    void isImage_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("image");
        QTest::newRow(".jpeg") << ".jpeg" << true;
        QTest::newRow(".JPG") << ".JPG" << true;
        QTest::newRow(".Png") << ".Png" << true;
        QTest::newRow(".bmp") << ".bmp" << true;
        QTest::newRow(".gif") << ".gif" << true;
        QTest::newRow(".jpe") << ".jpe" << false;
        QTest::newRow(".webp") << ".webp" << false;
        QTest::newRow("jpg without dot") << "jpg" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow(".mp4") << ".mp4" << false;
    }
    void isImage()
    {
        QFETCH(QString, ext);
        QFETCH(bool, image);
        QCOMPARE(IsImage(ext), image);
    }
};

QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_media_probe.moc"
