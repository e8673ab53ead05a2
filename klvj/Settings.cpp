// The settings file of klvj; see Settings.h.
#include "Settings.h"

#include "IniFile.h"
#include "PathText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#ifdef Q_OS_WIN
#include <shlobj.h>
#endif

namespace klvj {
namespace {

const QString kSourceSection = QStringLiteral("Source");
const QString kDestinationSection = QStringLiteral("Destination");
const QString kDirectoryKey = QStringLiteral("Directory");
const QString kOptionsSection = QStringLiteral("Options");
const QString kOverwriteKey = QStringLiteral("Overwrite");
const QString kSubfoldersKey = QStringLiteral("Subfolders");
const QString kVerifyKey = QStringLiteral("Verify");
const QString kLanguageKey = QStringLiteral("Language");

// Only "1" or "0", after trimming, count. Empty, "yes", "2" or a missing key give `def`.
bool ReadFlag(const IniFile& ini, const QString& key, bool def)
{
    const QString value = ini.ReadString(kOptionsSection, key, QString()).trimmed();
    return value == QStringLiteral("1") ? true : value == QStringLiteral("0") ? false : def;
}

bool WriteFlag(const IniFile& ini, const QString& key, bool value)
{
    return ini.WriteString(kOptionsSection, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// The user's folder for KLV.INI: $XDG_CONFIG_HOME (~/.config) on Linux; %APPDATA%\KLV on Windows, the
// roaming profile where Windows programs keep settings that follow the user.
QString ConfigFolder()
{
#ifdef Q_OS_WIN
    PWSTR roaming = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming)))
        folder = QString::fromWCharArray(roaming);
    // Freed whether or not the call succeeded. A null pointer passes through `CoTaskMemFree`
    // without effect.
    CoTaskMemFree(roaming);
    // Falls back to %APPDATA% when the known-folder call gave nothing.
    if (folder.isEmpty())
        folder = qEnvironmentVariable("APPDATA");
    return QDir(QDir::fromNativeSeparators(folder)).filePath(QStringLiteral("KLV"));
#else
    // No subfolder here, so KLV.INI lies directly in the generic configuration folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
}

} // namespace

QString ChangeFileExt(const QString& path, const QString& ext)
{
    // A dot counts only when it lies after the last separator of either kind. "C:\a.b\klv" gives
    // "C:\a.b\klv.INI", while "klv.exe" gives "klv.INI".
    const qsizetype nameStart = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    return (dot >= nameStart ? path.left(dot) : path) + ext;
}

QString SettingsFilePathFor(const QString& programPath, bool portableSettingsExist,
                            const QString& configFolder)
{
    // A portable INI beside the program wins over the configuration folder.
    if (portableSettingsExist)
        return ChangeFileExt(programPath, QStringLiteral(".INI"));
    return QDir(configFolder).filePath(QStringLiteral("KLV.INI"));
}

QString SettingsFilePath()
{
    const QString program = QCoreApplication::applicationFilePath();
    return SettingsFilePathFor(program, QFileInfo::exists(ChangeFileExt(program, QStringLiteral(".INI"))),
                               ConfigFolder());
}

FolderSettings Settings::Load() const
{
    const IniFile ini(path_);
    FolderSettings folders;
    // The source's bytes serve as the destination's default. A file with only a source folder
    // therefore gives the same folder for both.
    const QByteArray source = ini.ReadBytes(kSourceSection, kDirectoryKey, QByteArray());
    folders.source = PathFromBytes(source);
    folders.destination = PathFromBytes(ini.ReadBytes(kDestinationSection, kDirectoryKey, source));
    return folders;
}

RunOptions Settings::LoadOptions() const
{
    const IniFile ini(path_);
    // Defaults come from `RunOptions`' member initializers.
    const RunOptions defaults;
    RunOptions options;
    options.overwrite = ReadFlag(ini, kOverwriteKey, defaults.overwrite);
    options.subfolders = ReadFlag(ini, kSubfoldersKey, defaults.subfolders);
    options.verify = ReadFlag(ini, kVerifyKey, defaults.verify);
    return options;
}

bool Settings::SaveOptions(const RunOptions& options) const
{
    // The result of `mkpath` is not checked. If it fails, the writes below fail too.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const IniFile ini(path_);
    bool ok = WriteFlag(ini, kOverwriteKey, options.overwrite);
    // The call comes before `&& ok`, so each flag is written even after an earlier write failed.
    ok = WriteFlag(ini, kSubfoldersKey, options.subfolders) && ok;
    return WriteFlag(ini, kVerifyKey, options.verify) && ok;
}

Language Settings::LoadLanguage() const
{
    const QString code = IniFile(path_).ReadString(kOptionsSection, kLanguageKey, QString());
    // An unknown or empty code gives Japanese.
    return LanguageFromCode(code.toStdString()).value_or(Language::Japanese);
}

bool Settings::SaveLanguage(Language language) const
{
    QDir().mkpath(QFileInfo(path_).absolutePath());
    return IniFile(path_).WriteString(kOptionsSection, kLanguageKey, LanguageCode(language));
}

bool Settings::Save(const FolderSettings& folders, Which which) const
{
    // The configuration folder may not exist yet on a fresh account.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const IniFile ini(path_);
    bool ok = true;
    // `Which` is a bit mask: `Both` has both bits set, so it writes both sections.
    if (which & SourceOnly)
        ok = ini.WriteBytes(kSourceSection, kDirectoryKey, PathBytes(folders.source)) && ok;
    // Each section's write is tried independently; `ok` is false if either failed.
    if (which & DestinationOnly)
        ok = ini.WriteBytes(kDestinationSection, kDirectoryKey, PathBytes(folders.destination)) && ok;
    return ok;
}

} // namespace klvj
