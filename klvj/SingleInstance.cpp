// The single-instance check of klvj; see SingleInstance.h.
#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace klvj {
namespace {

const QString kInstanceName = QStringLiteral("KLV");
// What a later start sends; the running instance answers nothing else.
const QByteArray kActivate = QByteArrayLiteral("KLV 1111\n");
constexpr int kConnectTimeoutMs = 2000;

QString RuntimeFolder()
{
#ifdef Q_OS_WIN
    // The user's own temporary folder (%TEMP%, under the profile): Qt's runtime location on Windows is the
    // profile folder itself. The socket is a named pipe, whose names the whole machine shares; the path in
    // it keeps the users apart.
    return QDir::tempPath();
#else
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent)
{
    const QDir dir(folder.isEmpty() ? RuntimeFolder() : folder);
    lockPath_ = dir.filePath(kInstanceName + QStringLiteral(".lock"));
    socketPath_ = dir.filePath(kInstanceName + QStringLiteral(".socket"));
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::ServeConnection);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Acquire()
{
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // A lock left by an instance that died is stale: QLockFile sees that its process is gone and takes it.
    if (lock_->tryLock(0)) {
        // The socket of a dead instance would make listen fail; the lock says it is no longer used.
        QLocalServer::removeServer(socketPath_);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(socketPath_);
        return true;
    }
    lock_.reset();
#ifdef Q_OS_WIN
    // Windows lets only the process the user is working with take the foreground; this start is that
    // process, and hands the right on to the running instance, which it does not know by number.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(kConnectTimeoutMs)) {
        socket.write(kActivate);
        socket.waitForBytesWritten(kConnectTimeoutMs);
        // The running instance hangs up once it has read the line. Hanging up first could lose the line
        // where a pipe's end that closes takes the unread bytes with it (Windows' named pipes under Wine).
        if (socket.state() == QLocalSocket::ConnectedState)
            socket.waitForDisconnected(kConnectTimeoutMs);
        socket.disconnectFromServer();
    }
    return false;
}

void SingleInstance::ServeConnection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto readRequest = [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == kActivate)
                emit ActivationRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        readRequest(); // the line may have arrived with the connection
    }
}

void BringToFront(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
#ifdef Q_OS_WIN
    // Qt only flashes the taskbar button of a program in the background; the later start has allowed this
    // one to take the foreground (Acquire).
    const auto handle = reinterpret_cast<HWND>(window->winId());
    if (IsIconic(handle))
        ShowWindow(handle, SW_RESTORE);
    SetForegroundWindow(handle);
#endif
}

} // namespace klvj
