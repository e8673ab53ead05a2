// INI reading and writing; see IniFile.h.
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace klvj {
namespace {

// The section name of a "[name]" line, or a null string for any other line.
QString SectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.front() == u'[' && t.back() == u']')
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool IsKeyLine(const QString& line, const QString& key, QString* value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Calls visit(index, line) for every line inside section; stops when visit returns true.
template <typename Visit> void ForEachLineIn(const QStringList& lines, const QString& section, Visit visit)
{
    bool inside = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = SectionOf(lines[i]);
        if (!name.isNull()) {
            inside = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inside && visit(i, lines[i]))
            return;
    }
}

} // namespace

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    QString result = def;
    ForEachLineIn(ReadLines(path_), section,
                  [&](qsizetype, const QString& line) { return IsKeyLine(line, key, &result); });
    return result;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) const
{
    QStringList lines = ReadLines(path_);
    const QString entry = key + u'=' + value;
    qsizetype keyLine = -1;
    ForEachLineIn(lines, section, [&](qsizetype i, const QString& line) {
        if (!IsKeyLine(line, key, nullptr))
            return false;
        keyLine = i;
        return true;
    });
    if (keyLine >= 0) {
        lines[keyLine] = entry;
    } else {
        // The key goes at the end of its section: after the section's last non-empty line.
        qsizetype sectionLine = -1;
        for (qsizetype i = 0; i < lines.size() && sectionLine < 0; ++i) {
            const QString name = SectionOf(lines[i]);
            if (!name.isNull() && name.compare(section, Qt::CaseInsensitive) == 0)
                sectionLine = i;
        }
        if (sectionLine < 0) {
            lines << (u'[' + section + u']') << entry;
        } else {
            qsizetype at = sectionLine + 1;
            while (at < lines.size() && SectionOf(lines[at]).isNull())
                ++at;
            while (at > sectionLine + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    return file.commit();
}

} // namespace klvj
