// TmainForm: the main window. The user names the source and destination folders (remembered in the
// settings file) and starts the conversion, which a TKLVThread runs while the progress dialog shows it.
#ifndef KLVJ_MAINUNIT_H
#define KLVJ_MAINUNIT_H

#include "Language.h"
#include "RunSummary.h"
#include "Settings.h"
#include "SourceScan.h"
#include "klvThread.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TmainForm;
}

namespace klvj {

class TAboutForm;
class TcvrtForm;
class PhraseLabel;

class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    // settingsPath: the INI file that keeps the folders (SettingsFilePath() for the program). Creates the
    // progress and about dialogs after itself, as the program start wants them.
    explicit TmainForm(const QString& settingsPath, QWidget* parent = nullptr);
    ~TmainForm() override;

    TcvrtForm* ProgressDialog() const { return cvrtForm_; }
    TAboutForm* AboutDialog() const { return aboutForm_; }
    // From StartConversion until ConversionFinished has put the window back.
    bool Converting() const { return converting_; }

    // The converter the workers use; batch::ConvertFile unless set (tests give their own).
    void SetConverter(TKLVThread::Converter convert) { convert_ = std::move(convert); }
    // Conversions at once; the number of processors unless set (tests choose one for a fixed order).
    void SetWorkerCount(unsigned jobs) { jobs_ = jobs; }
    unsigned WorkerCount() const { return jobs_; }

    // The folders named on the command line, in place of the remembered ones (the destination defaults
    // to the source).
    void SetFolders(const std::filesystem::path& source, const std::filesystem::path& destination);

    // The command that shows a page in the desktop's browser where the system has one ("xdg-open"); its
    // exit status tells whether a browser came up. Empty: QDesktopServices alone (Windows, tests).
    static QString BrowserLauncher();
    void SetBrowserLauncher(const QString& program) { browserLauncher_ = program; }

    // The help page of the program's language (index.html in Japanese, index.en.html in English): in
    // help/ beside the program, else in ../share/klvj/help/ from the program's folder (an installed
    // program); empty when neither is there.
    QString HelpFilePath() const;
    // The folder the help pages are looked for from: the program's own unless a test gives another (on
    // Windows the tests share the program's folder, so they must not touch its help pages).
    void SetProgramFolder(const QString& folder) { programFolder_ = folder; }
    // The page's file name for the program's language.
    static QString HelpPageName();

    // Switches every open window to language at once and keeps the choice in the settings (the
    // language menu, and --lang on the command line).
    void ChooseLanguage(Language language);

    // Opens a page in the desktop's browser; QDesktopServices::openUrl unless a test gives another.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void SetUrlOpener(UrlOpener open) { openUrl_ = std::move(open); }

public slots:
    void StartConversion();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void ConvertToolButtonClick() { StartConversion(); }
    void MenuConvertClick() { StartConversion(); }
    void MenuExitClick() { close(); }
    void MenuConvHelpClick();
    void MenuAboutClick();
    void SrcDirEditChange();
    void DestDirEditChange();
    void ConversionFinished();
    void MenuOpenDestinationClick();
    void OptionsChanged();
    void MenuJapaneseClick() { ChooseLanguage(Language::Japanese); }
    void MenuEnglishClick() { ChooseLanguage(Language::English); }

private:
    // Keeps the window at least as tall as its texts need, the wrapped run summary at its width included;
    // grows the window where it is lower.
    void KeepTextsUncut();
    void LoadCaptions();
    void UpdateConvertEnabled();
    bool ScanSourceFolder();
    bool ExpandTypedFolders();
    void LoadOptions();
    RunOptions Options() const;
    void ShowHelpFailure(const QString& page);
    void SetControlsEnabled(bool enabled);
    FolderSettings Folders() const;
    void FormDestroy();
    void StopWorker();
    // The question on closing during a run; true when the user wants to stop and close.
    bool AskStopAndClose();
    // The status while a stopped run waits for the files under way.
    void ShowStopping();
    bool OpenInDesktop(const QUrl& page) const;

    std::unique_ptr<Ui::TmainForm> ui_;
    Settings settings_;
    std::vector<std::filesystem::path> fileList_;
    batch::SourceScan scan_;
    RunOptions runOptions_;       // as the run started
    QPointer<TKLVThread> worker_; // null once the worker has ended and deleted itself
    bool converting_ = false;
    TKLVThread::Converter convert_;
    TcvrtForm* cvrtForm_ = nullptr;
    TAboutForm* aboutForm_ = nullptr;
    PhraseLabel* runSummary_ = nullptr;
    bool stopping_ = false;                  // stopped, waiting for the files under way
    bool closeAfterRun_ = false;             // the user asked to close during the run
    std::optional<RunSummaryFacts> summary_; // the last run's, worded again when the language changes
    UrlOpener openUrl_;
    unsigned jobs_;
    QString browserLauncher_;
    QString programFolder_ = QCoreApplication::applicationDirPath();
};

} // namespace klvj

#endif
