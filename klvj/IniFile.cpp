// INI reading and writing; see IniFile.h.
#include "IniFile.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

namespace klvj {
namespace {

using Lines = QList<QByteArray>;

// The section name of a "[name]" line, or a null array for any other line.
QByteArray SectionOf(const QByteArray& line)
{
    // Surrounding spaces are dropped on both sides and inside the brackets, so "  [ Paths ]  "
    // names the section "Paths"; a line without both brackets gives null.
    const QByteArray t = line.trimmed();
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool SameName(const QByteArray& a, const QString& b)
{
    return a.compare(b.toUtf8(), Qt::CaseInsensitive) == 0;
}

bool IsKeyLine(const QByteArray& line, const QString& key, QByteArray* value)
{
    const qsizetype eq = line.indexOf('=');
    // The key is the trimmed text before the first '=', so a line without '=' is never a key line.
    if (eq < 0 || !SameName(line.left(eq).trimmed(), key))
        return false;
    if (value) {
        *value = line.mid(eq + 1).trimmed();
        if (value->isNull()) // "Key=" holds an empty value, not a missing one
            *value = QByteArray("", 0);
    }
    return true;
}

Lines ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    // Windows line ends become plain newlines before the split; a file that cannot be opened gives
    // no lines, so readers return def and a writer starts a new file.
    text.replace("\r\n", "\n");
    Lines lines = text.split('\n');
    // The newline ending the last line leaves an empty piece after the split, dropped so that each
    // rewrite adds no blank line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Calls visit(index, line) for every line inside section; stops when visit returns true.
template <typename Visit> void ForEachLineIn(const Lines& lines, const QString& section, Visit visit)
{
    bool inside = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray name = SectionOf(lines[i]);
        if (!name.isNull()) {
            // Lines before the first header belong to no section; a second header with the same
            // name opens the section again.
            inside = SameName(name, section);
            continue;
        }
        if (inside && visit(i, lines[i]))
            return;
    }
}

} // namespace

QByteArray IniFile::ReadBytes(const QString& section, const QString& key, const QByteArray& def) const
{
    QByteArray result = def;
    // The first matching key line stops the walk, so of duplicate keys the first wins; with none,
    // result stays def.
    ForEachLineIn(ReadLines(path_), section,
                  [&](qsizetype, const QByteArray& line) { return IsKeyLine(line, key, &result); });
    return result;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const QByteArray missing; // null: told apart from an empty value
    const QByteArray value = ReadBytes(section, key, missing);
    return value.isNull() ? def : QString::fromUtf8(value);
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) const
{
    return WriteBytes(section, key, value.toUtf8());
}

bool IniFile::WriteBytes(const QString& section, const QString& key, const QByteArray& value) const
{
    Lines lines = ReadLines(path_);
    const QByteArray entry = key.toUtf8() + '=' + value;
    qsizetype keyLine = -1;
    // Only this first key line is overwritten; any later duplicate stays as it was.
    ForEachLineIn(lines, section, [&](qsizetype i, const QByteArray& line) {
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
            const QByteArray name = SectionOf(lines[i]);
            if (!name.isNull() && SameName(name, section))
                sectionLine = i;
        }
        if (sectionLine < 0) {
            lines << ('[' + section.toUtf8() + ']') << entry;
        } else {
            qsizetype at = sectionLine + 1;
            // For "[A]", "x=1", "", "[B]" the scan stops at "[B]" (3), then steps back over the
            // blank line to 2, so the entry follows "x=1" and the blank line still parts the
            // sections.
            while (at < lines.size() && SectionOf(lines[at]).isNull())
                ++at;
            while (at > sectionLine + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }

    // QSaveFile writes to a temporary file, and commit puts it in place of path_ only when every
    // write succeeded.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(lines.join('\n') + '\n');
    return file.commit();
}

} // namespace klvj
