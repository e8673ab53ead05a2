// The main window; see mainUnit.h.
#include "mainUnit.h"

#include "Aboutunit.h"
#include "DestinationFolder.h"
#include "Dialogs.h"
#include "FileQueries.h"
#include "FormStyle.h"
#include "PathText.h"
#include "PhraseLabel.h"
#include "RunPlan.h"
#include "RunSummary.h"
#include "StringTable.h"
#include "SystemErrorText.h"
#include "cvrtUnit.h"
#include "ui_mainUnit.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <system_error>

namespace klvj {
namespace {

// The main window's client area below the menu bar at the program's font; a larger font or scale makes it
// as large as its texts need.
constexpr int kClientWidth = 505;
constexpr int kClientHeight = 290;
// How long the progress dialog stays after the last file, so that the full gauge is seen.
constexpr int kFinishDelayMs = 300;

// The folder a dropped item names: a folder itself, or the folder that holds a file.
std::filesystem::path DroppedFolder(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::path folder = CleanFolder(path);
    return std::filesystem::is_directory(batch::StatusOf(folder, ec)) ? folder : folder.parent_path();
}

// The first local item of a drag, with its name's bytes, or an empty path when it brings none.
std::filesystem::path FirstDroppedPath(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    return LocalPathOfUrl(data->urls().front());
}

} // namespace

TmainForm::TmainForm(const QString& settingsPath, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TmainForm>()), settings_(settingsPath),
      jobs_(static_cast<unsigned>(std::max(1, QThread::idealThreadCount()))),
      browserLauncher_(BrowserLauncher())
{
    // The windows take their texts from the string table as they are made: the language first.
    ApplyLanguage(settings_.LoadLanguage());
    ui_->setupUi(this);
    // Resizable and maximisable: the fields take the room.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    SetBackground(ui_->Panel4, kWhite);
    SetTextBackground(ui_->SrcDirEdit, kCream);
    SetTextBackground(ui_->DestDirEdit, kCream);
    LoadCaptions();
    // Hints reach the status bar through Qt's status tips: QMainWindow shows the status tip of the
    // control or menu item under the pointer in StatusBar1, which is the long part of each hint.

    ui_->SrcDirEdit->installEventFilter(this);
    ui_->DestDirEdit->installEventFilter(this);

    connect(ui_->SpeedButton1, &QToolButton::clicked, this, &TmainForm::SpeedButton1Click);
    connect(ui_->SpeedButton2, &QToolButton::clicked, this, &TmainForm::SpeedButton2Click);
    connect(ui_->ConvertToolButton, &QToolButton::clicked, this, &TmainForm::ConvertToolButtonClick);
    connect(ui_->MenuConvert, &QAction::triggered, this, &TmainForm::MenuConvertClick);
    connect(ui_->MenuExit, &QAction::triggered, this, &TmainForm::MenuExitClick);
    connect(ui_->MenuConvHelp, &QAction::triggered, this, &TmainForm::MenuConvHelpClick);
    connect(ui_->MenuAbout, &QAction::triggered, this, &TmainForm::MenuAboutClick);
    connect(ui_->MenuOpenDestination, &QAction::triggered, this, &TmainForm::MenuOpenDestinationClick);
    for (QAction* option : {ui_->MenuOverwrite, ui_->MenuSubfolders, ui_->MenuVerify})
        connect(option, &QAction::toggled, this, &TmainForm::OptionsChanged);
    auto* languages = new QActionGroup(this);
    languages->addAction(ui_->MenuJapanese);
    languages->addAction(ui_->MenuEnglish);
    connect(ui_->MenuJapanese, &QAction::triggered, this, &TmainForm::MenuJapaneseClick);
    connect(ui_->MenuEnglish, &QAction::triggered, this, &TmainForm::MenuEnglishClick);
    // The run's summary stays in the status bar; hints pass over it while the pointer rests on a control.
    runSummary_ = new PhraseLabel(ui_->StatusBar1);
    runSummary_->setObjectName(QStringLiteral("RunSummary"));
    runSummary_->setContentsMargins(4, 0, 0, 0);
    // A long summary wraps between its phrases instead of widening the window; the whole of it is also
    // its tooltip.
    ui_->StatusBar1->addWidget(runSummary_, 1);

    connect(ui_->SrcDirEdit, &QLineEdit::textChanged, this, &TmainForm::SrcDirEditChange);
    connect(ui_->DestDirEdit, &QLineEdit::textChanged, this, &TmainForm::DestDirEditChange);

    fileList_.clear();
    ui_->MenuConvert->setEnabled(false);
    ui_->ConvertToolButton->setEnabled(false);
    const FolderSettings folders = settings_.Load();
    ui_->SrcDirEdit->setText(DisplayText(folders.source));
    ui_->DestDirEdit->setText(DisplayText(folders.destination));
    UpdateConvertEnabled();
    LoadOptions();
    ui_->MenuOpenDestination->setEnabled(false);

    // Laid out, not fixed: the size the design gives at the program's font, larger when the texts need it.
    const QSize designed(kClientWidth, kClientHeight + ui_->MainMenu->sizeHint().height());
    resize(designed.expandedTo(minimumSizeHint()));
    KeepTextsUncut();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    cvrtForm_ = new TcvrtForm(this);
    aboutForm_ = new TAboutForm(this);
    connect(cvrtForm_, &TcvrtForm::AbortRequested, this, [this] {
        if (!worker_)
            return;
        worker_->Terminate();
        stopping_ = true;
        ShowStopping();
    });
    // A stopped run says, file by file, how many it still waits for.
    connect(cvrtForm_, &TcvrtForm::FileFinished, this, [this] {
        if (stopping_)
            ShowStopping();
    });
}

TmainForm::~TmainForm()
{
    FormDestroy();
}

void TmainForm::LoadCaptions()
{
    ui_->Label4->setText(LoadStr(10));
    ui_->Label3->setText(LoadStr(11));
    ui_->Label1->setText(LoadStr(12));
    ui_->Label2->setText(LoadStr(13));
    SetHint(ui_->ConvertToolButton, LoadStr(200));
    SetHint(ui_->SpeedButton1, LoadStr(210));
    SetHint(ui_->SpeedButton2, LoadStr(210));
    SetHint(ui_->Panel1, LoadStr(16));
    SetHint(ui_->Panel2, LoadStr(17));
    ui_->MenuFile->setTitle(LoadStr(101));
    ui_->MenuRun->setTitle(LoadStr(102));
    ui_->MenuHelp->setTitle(LoadStr(104));
    ui_->MenuExit->setText(LoadStr(110));
    SetHint(ui_->MenuExit, LoadStr(111));
    ui_->MenuConvert->setText(LoadStr(120));
    SetHint(ui_->MenuConvert, LoadStr(121));
    ui_->MenuConvHelp->setText(LoadStr(140));
    SetHint(ui_->MenuConvHelp, LoadStr(141));
    ui_->MenuAbout->setText(LoadStr(150));
    SetHint(ui_->MenuAbout, LoadStr(151));
    ui_->MenuOpenDestination->setText(LoadStr(112));
    SetHint(ui_->MenuOpenDestination, LoadStr(113));
    ui_->MenuOverwrite->setText(LoadStr(122));
    SetHint(ui_->MenuOverwrite, LoadStr(123));
    ui_->MenuSubfolders->setText(LoadStr(124));
    SetHint(ui_->MenuSubfolders, LoadStr(125));
    ui_->MenuVerify->setText(LoadStr(126));
    SetHint(ui_->MenuVerify, LoadStr(127));
    ui_->MenuLanguage->setTitle(LoadStr(160));
    ui_->MenuJapanese->setText(LoadStr(161));
    SetHint(ui_->MenuJapanese, LoadStr(162));
    ui_->MenuEnglish->setText(LoadStr(163));
    SetHint(ui_->MenuEnglish, LoadStr(164));
    ui_->MenuJapanese->setChecked(TextLanguage() == Language::Japanese);
    ui_->MenuEnglish->setChecked(TextLanguage() == Language::English);
    if (summary_)
        runSummary_->SetPhrases(RunSummaryPhrases(*summary_));
    else if (stopping_)
        ShowStopping();
}

void TmainForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        LoadCaptions();
    QMainWindow::changeEvent(event);
}

void TmainForm::ChooseLanguage(Language language)
{
    if (language != TextLanguage()) {
        ApplyLanguage(language);
        RetranslateWindows();
    }
    // Checked again even when nothing changed: a click on the checked item must not leave none checked.
    LoadCaptions();
    settings_.SaveLanguage(language);
}

FolderSettings TmainForm::Folders() const
{
    return {ToFsPath(ui_->SrcDirEdit->text()), ToFsPath(ui_->DestDirEdit->text())};
}

void TmainForm::SetFolders(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    ui_->SrcDirEdit->setText(DisplayText(source));
    ui_->DestDirEdit->setText(DisplayText(destination.empty() ? source : destination));
}

void TmainForm::LoadOptions()
{
    const RunOptions options = settings_.LoadOptions();
    const QSignalBlocker a(ui_->MenuOverwrite), b(ui_->MenuSubfolders), c(ui_->MenuVerify);
    ui_->MenuOverwrite->setChecked(options.overwrite);
    ui_->MenuSubfolders->setChecked(options.subfolders);
    ui_->MenuVerify->setChecked(options.verify);
}

RunOptions TmainForm::Options() const
{
    return {ui_->MenuOverwrite->isChecked(), ui_->MenuSubfolders->isChecked(), ui_->MenuVerify->isChecked()};
}

void TmainForm::OptionsChanged()
{
    settings_.SaveOptions(Options());
}

void TmainForm::UpdateConvertEnabled()
{
    const bool ready = !ui_->SrcDirEdit->text().isEmpty() && !ui_->DestDirEdit->text().isEmpty();
    ui_->MenuConvert->setEnabled(ready);
    ui_->ConvertToolButton->setEnabled(ready);
}

void TmainForm::SrcDirEditChange()
{
    // The whole folder on demand, for a path longer than the field.
    ui_->SrcDirEdit->setToolTip(ui_->SrcDirEdit->text());
    UpdateConvertEnabled();
}

void TmainForm::DestDirEditChange()
{
    ui_->DestDirEdit->setToolTip(ui_->DestDirEdit->text());
    UpdateConvertEnabled();
}

void TmainForm::SpeedButton1Click()
{
    if (const auto folder = BrowseForFolder(this, LoadStr(1), ToFsPath(ui_->SrcDirEdit->text()))) {
        ui_->SrcDirEdit->setText(DisplayText(*folder));
        ui_->DestDirEdit->setText(DisplayText(*folder));
    }
    settings_.Save(Folders(), Settings::SourceOnly);
}

void TmainForm::SpeedButton2Click()
{
    if (const auto folder = BrowseForFolder(this, LoadStr(1), ToFsPath(ui_->DestDirEdit->text())))
        ui_->DestDirEdit->setText(DisplayText(*folder));
    settings_.Save(Folders(), Settings::DestinationOnly);
}

bool TmainForm::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // A new summary, font or width changes what the texts need: the layout asks again.
    if (event->type() == QEvent::LayoutRequest)
        KeepTextsUncut();
    return handled;
}

void TmainForm::KeepTextsUncut()
{
    // The layout would squeeze the panels below their texts to make room for a summary that wraps onto
    // more lines: the window's least height is the panels' wanted heights with the summary's height at
    // its present width. The window may still be made narrower, where the fields shorten.
    const int summaryWanted = runSummary_->Sentence().isEmpty()
                                  ? runSummary_->sizeHint().height()
                                  : runSummary_->heightForWidth(std::max(1, runSummary_->width()));
    const int needed = sizeHint().height() + std::max(0, summaryWanted - runSummary_->sizeHint().height());
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

bool TmainForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool source = watched == ui_->SrcDirEdit;
    if (!source && watched != ui_->DestDirEdit)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (FirstDroppedPath(drag->mimeData()).empty())
            return false; // text and the like: the edit's own handling
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::filesystem::path path = FirstDroppedPath(drop->mimeData());
        if (path.empty())
            return false;
        const QString folder = DisplayText(DroppedFolder(path));
        if (source)
            ui_->SrcDirEdit->setText(folder);
        ui_->DestDirEdit->setText(folder);
        drop->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}

bool TmainForm::ExpandTypedFolders()
{
    // "~" is the home folder; a relative text would name a folder below wherever the program was started,
    // which the user cannot see, so a full path is asked for instead.
    for (QLineEdit* edit : {ui_->SrcDirEdit, ui_->DestDirEdit}) {
        // Written back as every path is shown: escapes as the program writes them.
        const QString expanded = DisplayText(ToFsPath(ExpandFolderText(edit->text())));
        if (!QDir::isAbsolutePath(expanded)) {
            ShowWarning(this, LoadStr(46).arg(edit->text(), QDir::toNativeSeparators(QDir::homePath())),
                        LoadStr(3));
            edit->setFocus();
            return false;
        }
        if (expanded != edit->text())
            edit->setText(expanded);
    }
    return true;
}

bool TmainForm::ScanSourceFolder()
{
    const QString source = ui_->SrcDirEdit->text();
    const QString shown = DisplayText(ToFsPath(source));
    fileList_.clear();
    scan_ = batch::ScanSource(ToFsPath(source), ui_->MenuSubfolders->isChecked());
    QString message;
    switch (scan_.problem) {
    case batch::SourceProblem::None:
        for (const batch::SourceFile& file : scan_.files)
            fileList_.push_back(file.input);
        return true;
    case batch::SourceProblem::Missing:
        message = LoadStr(43).arg(shown);
        break;
    case batch::SourceProblem::NotAFolder:
        message = LoadStr(47).arg(shown);
        break;
    case batch::SourceProblem::CannotList:
        message = LoadStr(44).arg(shown, SystemErrorText(scan_.errorCode));
        break;
    case batch::SourceProblem::NoTifFiles:
        message = LoadStr(2);
        break;
    case batch::SourceProblem::OnlyInSubfolders:
        // The folder is right; only the option is off. The text stays for the next try.
        ShowWarning(this, LoadStr(45).arg(shown, QString::number(scan_.leftInSubfolders)), LoadStr(3));
        return false;
    }
    // As for a folder without images: the source text is emptied, so that another one is chosen.
    ShowWarning(this, message, LoadStr(3));
    ui_->SrcDirEdit->clear();
    return false;
}

void TmainForm::SetControlsEnabled(bool enabled)
{
    ui_->MenuConvert->setEnabled(enabled);
    ui_->MenuExit->setEnabled(enabled);
    ui_->ConvertToolButton->setEnabled(enabled);
    ui_->SrcDirEdit->setEnabled(enabled);
    ui_->DestDirEdit->setEnabled(enabled);
    ui_->SpeedButton1->setEnabled(enabled);
    ui_->SpeedButton2->setEnabled(enabled);
    for (QAction* option : {ui_->MenuOverwrite, ui_->MenuSubfolders, ui_->MenuVerify})
        option->setEnabled(enabled);
    if (!enabled)
        ui_->MenuOpenDestination->setEnabled(false);
}

void TmainForm::StartConversion()
{
    if (converting_ || !ui_->MenuConvert->isEnabled())
        return;
    if (!ExpandTypedFolders() || !ScanSourceFolder())
        return;
    // The folders are kept now, so that a crash or a killed session during the run does not lose them.
    settings_.Save(Folders(), Settings::Both);
    const std::filesystem::path destination = ToFsPath(ui_->DestDirEdit->text());
    if (const QString problem = PrepareDestination(destination); !problem.isEmpty()) {
        ShowWarning(this, problem, LoadStr(3));
        return;
    }
    runOptions_ = Options();
    RunPlan plan = PlanRun(scan_, destination);
    summary_.reset();
    runSummary_->Clear();
    stopping_ = false;
    cvrtForm_->SetReportFolder(QtReachableFolder(destination));
    cvrtForm_->StartProgress(static_cast<int>(plan.tasks.size()));
    SetControlsEnabled(false);

    TKLVThread::Run run;
    run.tasks = std::move(plan.tasks);
    run.presetReasons = std::move(plan.presetReasons);
    run.options.overwrite = runOptions_.overwrite;
    run.options.verify = runOptions_.verify;
    run.jobs = jobs_;
    run.convert = convert_;
    auto* worker = new TKLVThread(std::move(run), this);
    // The conversion threads wait for each of these: what they show is on screen before they go on.
    connect(worker, &TKLVThread::ShowCurrentFile, cvrtForm_, &TcvrtForm::ShowCurrentFile,
            Qt::BlockingQueuedConnection);
    connect(worker, &TKLVThread::StepGauge, cvrtForm_, &TcvrtForm::StepGauge, Qt::BlockingQueuedConnection);
    connect(worker, &TKLVThread::RunEnded, cvrtForm_, &TcvrtForm::FinishProgress,
            Qt::BlockingQueuedConnection);
    connect(worker, &TKLVThread::ReportFailures, cvrtForm_, &TcvrtForm::ReportFailures,
            Qt::BlockingQueuedConnection);
    connect(worker, &QThread::finished, this, &TmainForm::ConversionFinished);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    converting_ = true;
    worker_ = worker;
    worker->start();
}

void TmainForm::ConversionFinished()
{
    if (worker_) {
        summary_ = RunSummaryFacts{worker_->Counts(), runOptions_.verify,
                                   runOptions_.subfolders ? 0 : scan_.leftInSubfolders};
        runSummary_->SetPhrases(RunSummaryPhrases(*summary_));
    }
    stopping_ = false;
    // A timer rather than a sleep: the window keeps painting while the full gauge is shown.
    QTimer::singleShot(kFinishDelayMs, this, [this] {
        cvrtForm_->Close();
        SetControlsEnabled(true);
        UpdateConvertEnabled();
        ui_->MenuOpenDestination->setEnabled(true);
        converting_ = false;
        if (closeAfterRun_)
            close();
    });
}

void TmainForm::MenuOpenDestinationClick()
{
    const std::filesystem::path folder = ToFsPath(ui_->DestDirEdit->text());
    std::error_code ec;
    if (!std::filesystem::is_directory(batch::StatusOf(folder, ec)) || !OpenInDesktop(UrlOfLocalPath(folder)))
        ShowWarning(this, LoadStr(48).arg(DisplayText(folder)), LoadStr(3));
}

void TmainForm::closeEvent(QCloseEvent* event)
{
    if (converting_ && !closeAfterRun_ && AskStopAndClose()) {
        // Stopped as by the abort button; the window closes once the files under way are written, so that
        // no output is cut off.
        closeAfterRun_ = true;
        if (cvrtForm_->isVisible())
            cvrtForm_->Abort();
        else
            ShowStopping(); // already stopping: only the ending changes
    }
    // The run may have ended while the question was open.
    if (converting_)
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}

QString TmainForm::HelpPageName()
{
    return TextLanguage() == Language::English ? QStringLiteral("index.en.html")
                                               : QStringLiteral("index.html");
}

bool TmainForm::AskStopAndClose()
{
    QMessageBox question(QMessageBox::Question, LoadStr(221), LoadStr(220),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    return ShowModal(question) == QMessageBox::Yes;
}

void TmainForm::ShowStopping()
{
    runSummary_->SetPhrases(StoppingPhrases(cvrtForm_->FilesUnderWay(), closeAfterRun_));
}

QString TmainForm::HelpFilePath() const
{
    // Beside the program in the build tree and in a portable copy; under share/ once installed.
    const QDir programDir(programFolder_);
    for (const QString& folder : {QStringLiteral("help/"), QStringLiteral("../share/klvj/help/")}) {
        const QFileInfo page(programDir.filePath(folder + HelpPageName()));
        if (page.isFile())
            return QDir::cleanPath(page.absoluteFilePath());
    }
    return {};
}

QString TmainForm::BrowserLauncher()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#else
    return {};
#endif
}

void TmainForm::MenuConvHelpClick()
{
    const QString page = HelpFilePath();
    if (page.isEmpty()) {
        const QString expected = QDir(programFolder_).filePath(QStringLiteral("help/") + HelpPageName());
        ShowWarning(this, LoadStr(30).arg(QDir::toNativeSeparators(expected)), LoadStr(3));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(page);
    if (openUrl_ || browserLauncher_.isEmpty()) {
        if (!OpenInDesktop(url))
            ShowHelpFailure(page);
        return;
    }
    // xdg-open starts at once whether or not a browser can be found, and only its exit status tells
    // (QDesktopServices starts it detached and reports success either way): run it and listen.
    auto* launcher = new QProcess(this);
    launcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(launcher, &QProcess::finished, this,
            [this, launcher, page](int code, QProcess::ExitStatus status) {
                launcher->deleteLater();
                if (status != QProcess::NormalExit || code != 0)
                    ShowHelpFailure(page);
            });
    connect(launcher, &QProcess::errorOccurred, this, [this, launcher, page](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        launcher->deleteLater();
        ShowHelpFailure(page);
    });
    launcher->start(browserLauncher_, {url.toString()});
}

void TmainForm::ShowHelpFailure(const QString& page)
{
    ShowWarning(this, LoadStr(31).arg(QDir::toNativeSeparators(page)), LoadStr(3));
}

bool TmainForm::OpenInDesktop(const QUrl& page) const
{
    return openUrl_ ? openUrl_(page) : QDesktopServices::openUrl(page);
}

void TmainForm::MenuAboutClick()
{
    ShowModal(*aboutForm_);
}

void TmainForm::StopWorker()
{
    if (!worker_)
        return;
    worker_->Terminate();
    // The file being converted is finished before the window goes, so that no output is cut off. The
    // worker may be waiting for the main thread in one of its blocking signals: dropping the posted call
    // releases it without running the dialog's step.
    disconnect(worker_, nullptr, this, nullptr);
    disconnect(worker_, nullptr, cvrtForm_, nullptr);
    while (!worker_->wait(10))
        QCoreApplication::removePostedEvents(cvrtForm_, QEvent::MetaCall);
    delete worker_;
}

void TmainForm::FormDestroy()
{
    StopWorker();
    settings_.Save(Folders(), Settings::Both);
    ui_->SrcDirEdit->removeEventFilter(this);
    ui_->DestDirEdit->removeEventFilter(this);
    fileList_.clear();
}

} // namespace klvj
