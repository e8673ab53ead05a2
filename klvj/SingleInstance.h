// One running klvj per user. The first instance holds a lock file named "KLV" in the user's runtime
// folder (%TEMP% on Windows) and listens on a local socket of the same name beside it (a named pipe on
// Windows); a later start finds the lock taken,
// connects to the socket so that the running instance brings its window to the front, and ends.
#ifndef KLVJ_SINGLEINSTANCE_H
#define KLVJ_SINGLEINSTANCE_H

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace klvj {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder: where the lock and the socket live; empty means the user's runtime folder.
    explicit SingleInstance(const QString& folder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the only instance (it then holds the name until it ends). False when
    // another instance runs; that instance has been asked to come to the front.
    bool Acquire();

signals:
    // A later start asked for the window (emitted in the first instance).
    void ActivationRequested();

private:
    void ServeConnection();

    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

// Restores window when minimized, shows it and brings it to the foreground.
void BringToFront(QWidget* window);

} // namespace klvj

#endif
