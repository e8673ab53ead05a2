// The settings of klvj: the source and destination folders, the run's options and the interface's language,
// kept in an INI file. Every setting is read and written here, each kind by one pair of Load and Save; the
// file's place is decided in SettingsFilePath.
#ifndef KLVJ_SETTINGS_H
#define KLVJ_SETTINGS_H

#include "Language.h"

#include <QString>

#include <filesystem>

namespace klvj {

// The folders as the file system names them: their bytes are kept in the file as they are, so that a
// folder whose name is not UTF-8 comes back the same.
struct FolderSettings {
    std::filesystem::path source;
    std::filesystem::path destination;
};

// How a run treats existing outputs, subfolders and the written files; kept in the section [Options].
struct RunOptions {
    bool overwrite = true;   // replace existing QRF files (else they are left and counted as skipped)
    bool subfolders = false; // convert the source's subfolders too, mirrored under the destination
    bool verify = false;     // read each output back after writing it
};

// The program's own path with its extension replaced by ".INI" when such a file is already there (a
// portable copy that keeps its settings beside it); otherwise "KLV.INI" in the user's configuration folder
// ($XDG_CONFIG_HOME, by default ~/.config; %APPDATA%\KLV on Windows), so that an installed program never
// writes beside itself.
QString SettingsFilePath();

// The rule behind SettingsFilePath, apart from the running program so that it can be tested.
QString SettingsFilePathFor(const QString& programPath, bool portableSettingsExist,
                            const QString& configFolder);

// A file name with its extension replaced: the last dot of the name and what follows it give way to ext,
// a name without a dot gets ext appended.
QString ChangeFileExt(const QString& path, const QString& ext);

class Settings {
public:
    enum Which { SourceOnly = 1, DestinationOnly = 2, Both = 3 };

    explicit Settings(QString path) : path_(std::move(path)) {}

    const QString& FileName() const { return path_; }

    // Source/Directory (default empty), then Destination/Directory with the source folder as default.
    // A missing or unreadable file gives the defaults.
    FolderSettings Load() const;

    // The options, each with its default when the file or the key is missing or not 0 or 1.
    RunOptions LoadOptions() const;
    bool SaveOptions(const RunOptions& options) const;

    // The interface's language, Options/Language ("ja" or "en"); Japanese when the file, the key or a
    // known code is missing.
    Language LoadLanguage() const;
    bool SaveLanguage(Language language) const;

    // Writes the chosen folders. A failure is not reported to the user (the folders are a convenience);
    // the result is there for tests.
    bool Save(const FolderSettings& folders, Which which) const;

private:
    QString path_;
};

} // namespace klvj

#endif
