/*
 * Checks when starting a session bus is pointless, and when its address is already known, against
 * environments built from nothing, so that the bus of the machine running the tests plays no part.
 * Each row switches on one way to reach a bus, or none, and both questions are asked of the same
 * environment.
 */
#include "services/session_bus.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

class TestSessionBus : public QObject
{
    Q_OBJECT

private slots:
    // Only where no bus can be found or launched is the launch skipped.
    void launchIsFutile_data()
    {
        QTest::addColumn<bool>("address");
        QTest::addColumn<bool>("userBus");
        QTest::addColumn<bool>("launcherOnPath");
        QTest::addColumn<bool>("launcherNotExecutable");
        QTest::addColumn<bool>("futile");
        QTest::newRow("nothing at all") << false << false << false << false << true;
        QTest::newRow("an address") << true << false << false << false << false;
        QTest::newRow("the user bus socket") << false << true << false << false << false;
        QTest::newRow("dbus-launch on the path") << false << false << true << false << false;
        QTest::newRow("a dbus-launch that cannot run") << false << false << false << true << true;
    }
    void launchIsFutile()
    {
        QFETCH(bool, address);
        QFETCH(bool, userBus);
        QFETCH(bool, launcherOnPath);
        QFETCH(bool, launcherNotExecutable);
        QFETCH(bool, futile);
        QTemporaryDir runtime, bin;
        QVERIFY(runtime.isValid() && bin.isValid());
        QProcessEnvironment environment;
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        // The search must go on past a folder that does not exist.
        environment.insert("PATH", "/nonexistent:" + bin.path());
        if (address)
            environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
        if (userBus) {
            // An ordinary file takes the socket's place: its presence under this name has to be
            // enough.
            QFile socket(runtime.filePath("bus"));
            QVERIFY(socket.open(QIODevice::WriteOnly));
        }
        // The launcher is an empty file, never meant to run; only its execute permission tells the
        // two rows apart.
        if (launcherOnPath || launcherNotExecutable) {
            QFile launcher(bin.filePath("dbus-launch"));
            QVERIFY(launcher.open(QIODevice::WriteOnly));
            launcher.setPermissions(launcherOnPath ? QFile::ReadOwner | QFile::ExeOwner
                                                   : QFile::ReadOwner);
        }
        QCOMPARE(sessionBusLaunchIsFutile(environment, {}), futile);
        // A launcher makes a launch worth trying but gives no address yet, so with it alone both
        // answers are false.
        QCOMPARE(sessionBusAddressKnown(environment), address || userBus);
    }
};

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_session_bus.moc"
