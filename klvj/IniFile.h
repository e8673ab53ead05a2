// A small INI file in the Windows layout ("[Section]" lines, "Key=Value" lines), read and written whole.
// Values are taken as raw bytes to the end of the line, as the Windows INI functions do, so a folder name
// with commas, quotes or backslashes, or one whose bytes are not UTF-8, comes back exactly as it was
// written (QSettings would quote, escape and split such values into lists, and decode them as text).
#ifndef KLVJ_INIFILE_H
#define KLVJ_INIFILE_H

#include <QByteArray>
#include <QString>

namespace klvj {

class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}

    const QString& FileName() const { return path_; }

    // The value of key in section (both matched without regard to ASCII case), or def when the file, the
    // section or the key is missing or the file cannot be read.
    QByteArray ReadBytes(const QString& section, const QString& key, const QByteArray& def) const;
    // The same as UTF-8 text.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;

    // Sets key in section, keeping every other line of the file byte for byte; creates the file, the
    // section or the key as needed. The file is replaced as a whole, so a failed write leaves the old file.
    // Returns false when it could not be written.
    bool WriteBytes(const QString& section, const QString& key, const QByteArray& value) const;
    bool WriteString(const QString& section, const QString& key, const QString& value) const;

private:
    QString path_;
};

} // namespace klvj

#endif
