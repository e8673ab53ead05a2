// One klvj per user: a second start brings the first one's window forward and ends with 0; a lock left
// by a dead instance does not keep the program from starting.
#include "SingleInstance.h"

#include <QMainWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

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
    // The later start runs apart, as another process would: it waits for the running instance to read
    // its request, which this thread's event loop serves.
    auto second = std::async(std::launch::async, [&dir] { return SingleInstance(dir.path()).Acquire(); });
    QTRY_COMPARE(asked.count(), 1);
    QVERIFY(!second.get());
}

void TestSingleInstance::LockOfDeadInstanceDoesNotBlockStart()
{
    QTemporaryDir dir;
    QProcess dead;
#ifdef Q_OS_WIN
    dead.start("cmd", {"/c", "exit"});
#else
    dead.start("true", {});
#endif
    QVERIFY(dead.waitForStarted());
    const qint64 deadPid = dead.processId(); // 0 once it has finished
    QVERIFY(dead.waitForFinished());
    // The lock file as a crashed instance leaves it: its process id, program name and host, which on
    // Windows the lock names by the computer's name in the environment.
#ifdef Q_OS_WIN
    const QByteArray host = qgetenv("COMPUTERNAME");
#else
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
#endif
    QFile lock(dir.filePath("KLV.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(deadPid) + "\nklvj\n" + host + "\n");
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
    env.insert("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_WIN
    // The lock lives in the user's temporary folder; the socket is a named pipe, not a file, so the
    // lock file says that the first instance has started.
    env.insert("TMP", QDir::toNativeSeparators(runtime.path()));
    env.insert("TEMP", QDir::toNativeSeparators(runtime.path()));
    const QString started = runtime.filePath("KLV.lock");
#else
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString started = runtime.filePath("KLV.socket");
#endif

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(KLVJ_PROGRAM, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 20000);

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
