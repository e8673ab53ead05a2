// One klvj per user: a second start brings the first one's window forward and ends with 0; a lock left
// by a dead instance does not keep the program from starting.
#include "SingleInstance.h"

#include <QMainWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace klvj;

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void SecondInstanceAsksFirstToComeForward();
    void LockOfDeadInstanceDoesNotBlockStart();
    void MinimizedWindowIsRestoredWhenBroughtForward();
    void SecondProgramStartExitsZeroAndFirstKeepsRunning();
};

void TestSingleInstance::SecondInstanceAsksFirstToComeForward()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QSignalSpy asked(&first, &SingleInstance::ActivationRequested);
    QVERIFY(first.Acquire());
    SingleInstance second(dir.path());
    QVERIFY(!second.Acquire());
    QTRY_COMPARE(asked.count(), 1);
}

void TestSingleInstance::LockOfDeadInstanceDoesNotBlockStart()
{
    QTemporaryDir dir;
    QProcess dead;
    dead.start("true", {});
    QVERIFY(dead.waitForStarted());
    const qint64 deadPid = dead.processId(); // 0 once it has finished
    QVERIFY(dead.waitForFinished());
    // The lock file as a crashed instance leaves it: its process id, program name and host.
    QFile lock(dir.filePath("KLV.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(deadPid) + "\nklvj\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    SingleInstance instance(dir.path());
    QVERIFY(instance.Acquire());
}

void TestSingleInstance::MinimizedWindowIsRestoredWhenBroughtForward()
{
    QMainWindow window;
    window.showMinimized();
    QVERIFY(window.isMinimized());
    BringToFront(&window);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

void TestSingleInstance::SecondProgramStartExitsZeroAndFirstKeepsRunning()
{
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(KLVJ_PROGRAM, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath("KLV.socket")), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(KLVJ_PROGRAM, {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
