#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "tests/ui/fake_dialogs.h"
#include "ui/main_window.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

// "Собрать для всех магазинов…" on "Архив": the shops file through the dialog, the shops
// built off the window's thread, the summary shown.
class TestShopsWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

    QString path(const QString& name) const { return m_root.filePath(name); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = test::environmentWithTemp(m_root.path());
        environment.insert("HOME", m_root.path());
        environment.remove("XDG_CACHE_HOME");
        environment.insert("TARVO_VERSION_URL", QString());
        return environment;
    }

    bool writeFile(const QString& name, const QByteArray& text) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkdir("out"));
        QVERIFY(!test::makeTone(path("a.wav"), 1, 44100, 1).isEmpty());
        QVERIFY(writeFile("shops.ini", "[Хороший]\nout = out\nloose = 1\nmusic = a.wav\n"
                                       "[Плохой]\nout = none\nmusic = a.wav\n"));
        QVERIFY(writeFile("empty.ini", "; ещё никого\n"));
    }

    void everyShopInOneRun()
    {
        Session session(environment());
        QVERIFY(session.prepare());
        FakeDialogs dialogs;
        TForm1 window(session, dialogs);
        window.show();
        window.PageControl1->setCurrentIndex(1);
        dialogs.openFileAnswers.append(path("shops.ini"));
        QTest::mouseClick(window.BtnShops, Qt::LeftButton);
        QVERIFY(window.isJobRunning());
        QVERIFY(!window.BtnConvert4->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isJobRunning(), 60000);

        // One box: the result, then the shops' table.
        QCOMPARE(dialogs.messages.size(), 1);
        const QStringList table = dialogs.messages.first().section("\n\n", -1).split('\n');
        QCOMPARE(table.size(), 3);
        QVERIFY2(table.at(1).startsWith("Хороший ") && table.at(1).endsWith("  собрано"),
                 qPrintable(table.at(1)));
        QVERIFY2(table.at(2).endsWith("  Рабочая директория не найдена!"), qPrintable(table.at(2)));
        QVERIFY(dialogs.lastResult.failure);
        QVERIFY2(dialogs.lastResult.text.contains("Плохой — ротация магазина"),
                 qPrintable(dialogs.lastResult.text));
        QCOMPARE(test::entries(path("out")), QStringList({"00000_a.wav.mp3", "Хороший.airplay.csv",
                                                          "Хороший.airplay.html", "Хороший.m3u8"}));
    }

    // A file without shops is refused before anything runs; a cancelled dialog does nothing.
    void refusedOrCancelled()
    {
        Session session(environment());
        QVERIFY(session.prepare());
        FakeDialogs dialogs;
        TForm1 window(session, dialogs);
        dialogs.openFileAnswers.append(path("empty.ini"));
        window.BtnShopsClick();
        QVERIFY(!window.isJobRunning());
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().startsWith("в файле нет ни одного магазина"),
                 qPrintable(dialogs.messages.first()));
        window.BtnShopsClick();
        QVERIFY(!window.isJobRunning());
        QCOMPARE(dialogs.messages.size(), 1);
    }
};

QTEST_MAIN(TestShopsWindow)
#include "tst_shops_window.moc"
