// The look under the desktop's choices: every place a window fixes a background keeps its text readable
// under a dark palette (WCAG contrast from the palette roles), one font for the whole program, Qt's own
// texts in Japanese, the icons drawn from their scalable sources, and the whole path on demand where a field
// or a label cannot show it.
#include "Aboutunit.h"
#include "ApplicationLook.h"
#include "FormStyle.h"
#include "Statform.h"
#include "cvrtUnit.h"
#include "mainUnit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>

using namespace klvj;

namespace {

// Relative luminance of an sRGB colour, as WCAG 2 defines it.
double Luminance(const QColor& colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark desktop palette: light text on dark surfaces.
QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA0));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9A, 0x9A, 0x9A));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9A, 0x9A, 0x9A));
    return dark;
}

struct Pair {
    QString where;
    QColor background;
    QColor text;
};

// Every background a window fixes (a filled panel, an edit's or a list's text area) with each text drawn
// on it, in the active and the disabled state.
QList<Pair> FixedBackgrounds(QWidget* window, const QPalette& desktop)
{
    QList<Pair> pairs;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        const QString name = window->objectName() + "/" + widget->objectName();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
            // A background is the window's own when it is not the desktop palette's.
            if (widget->autoFillBackground() &&
                widget->palette().color(QPalette::Window) != desktop.color(QPalette::Window)) {
                const QColor background = widget->palette().color(group, QPalette::Window);
                pairs << Pair{name, background, widget->palette().color(group, QPalette::WindowText)};
                for (QLabel* label : widget->findChildren<QLabel*>())
                    pairs << Pair{name + "/" + label->objectName(), background,
                                  label->palette().color(group, QPalette::WindowText)};
            }
            if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget))
                if (widget->palette().color(QPalette::Base) != desktop.color(QPalette::Base))
                    pairs << Pair{name, widget->palette().color(group, QPalette::Base),
                                  widget->palette().color(group, QPalette::Text)};
        }
    }
    return pairs;
}

} // namespace

class TestLook : public QObject {
    Q_OBJECT
private slots:
    void FixedBackgroundsKeepReadableTextUnderDarkPalette();
    void OneFontIconAndQtTextsInJapaneseForTheWholeProgram();
    void ThemeFontSetLaterLeavesEveryWindowWithTheProgramFont();
    void LongFolderShowsWholeInTooltip();
    void IconsStayCrispAtOneAndTwoTimesWithGreyDisabledStates_data();
    void IconsStayCrispAtOneAndTwoTimesWithGreyDisabledStates();
};

void TestLook::FixedBackgroundsKeepReadableTextUnderDarkPalette()
{
    const QPalette before = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    QTemporaryDir dir;
    TmainForm main(dir.filePath("klvj.INI"));
    TerrForm failures;
    failures.FillFailureList({{"/photos/raw/A.tif", "壊れたファイル"}});
    QList<Pair> pairs;
    for (QWidget* window : QList<QWidget*>{&main, main.ProgressDialog(), main.AboutDialog(), &failures}) {
        const QList<Pair> found = FixedBackgrounds(window, DarkPalette());
        QVERIFY2(!found.isEmpty(), qPrintable(window->objectName() + " fixes no background"));
        pairs << found;
    }
    QApplication::setPalette(before);
    for (const Pair& pair : pairs) {
        const double ratio = Contrast(pair.background, pair.text);
        QVERIFY2(ratio >= 4.5, qPrintable(QString("%1: %2 on %3 gives %4:1")
                                              .arg(pair.where, pair.text.name(), pair.background.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
}

void TestLook::OneFontIconAndQtTextsInJapaneseForTheWholeProgram()
{
    QVERIFY2(ApplyApplicationLook(*qApp), "Qt's Japanese translations (qt6-translations-l10n) are missing");
    const QString family = QFontInfo(FormFont()).family();
    QTemporaryDir dir;
    TmainForm main(dir.filePath("klvj.INI"));
    QMessageBox box(QMessageBox::Warning, "t", "x", QMessageBox::Ok);
    for (QWidget* widget : QList<QWidget*>{&main, main.findChild<QMenu*>("MenuFile"), &box})
        QCOMPARE(QFontInfo(widget->font()).family(), family);
    QCOMPARE(main.windowIcon().pixmap(32).toImage(), QIcon(":/images/klvj.svg").pixmap(32).toImage());
    // Qt's own words: the edit fields' context menu and the standard buttons.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("コピー(&C)"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
}

void TestLook::ThemeFontSetLaterLeavesEveryWindowWithTheProgramFont()
{
    ApplyApplicationLook(*qApp);
    QTemporaryDir dir;
    TmainForm main(dir.filePath("klvj.INI"));
    TerrForm failures(&main);
    for (QWidget* window : QList<QWidget*>{&main, main.ProgressDialog(), &failures, main.AboutDialog()})
        window->show();
    // What a desktop theme (qt6ct) does once the event loop runs, and whenever the user picks a font.
    QFont theme(QStringLiteral("DejaVu Sans"));
    theme.setPixelSize(17);
    QApplication::setFont(theme);
    const QList<QWidget*> windows{
        main.findChild<QLabel*>("Label1"), main.ProgressDialog()->findChild<QLabel*>("Label1"),
        failures.findChild<QLabel*>("Label1"), main.AboutDialog()->findChild<QLabel*>("Label1")};
    // Every window, and every dialog or menu opened later, takes the application's font.
    QTRY_COMPARE(QApplication::font().family(), FormFont().family());
    QCOMPARE(QApplication::font().pixelSize(), 12);
    for (QWidget* widget : windows) {
        QTRY_COMPARE(widget->font().pixelSize(), 12);
        QCOMPARE(widget->font().families(), FormFont().families());
    }
}

void TestLook::LongFolderShowsWholeInTooltip()
{
    QTemporaryDir dir;
    TmainForm main(dir.filePath("klvj.INI"));
    const QString folder = "/home/taro/" + QString("very_long_folder_name/").repeated(8) + "raw";
    auto* edit = main.findChild<QLineEdit*>("SrcDirEdit");
    edit->setText(folder);
    QCOMPARE(edit->toolTip(), folder);
    main.findChild<QLineEdit*>("DestDirEdit")->setText(folder + "/qrf");
    QCOMPARE(main.findChild<QLineEdit*>("DestDirEdit")->toolTip(), folder + "/qrf");
}

void TestLook::IconsStayCrispAtOneAndTwoTimesWithGreyDisabledStates_data()
{
    // A row of each image where its leftmost edge is a straight vertical one, at unit x.
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("x");
    QTest::newRow("program") << "klvj" << 16 << 1;
    QTest::newRow("convert") << "convert" << 24 << 4;
    QTest::newRow("convert, disabled") << "convert_disabled" << 24 << 4;
    QTest::newRow("folder") << "folder" << 20 << 2;
    QTest::newRow("folder, disabled") << "folder_disabled" << 20 << 2;
}

void TestLook::IconsStayCrispAtOneAndTwoTimesWithGreyDisabledStates()
{
    QFETCH(QString, image);
    QFETCH(int, row);
    QFETCH(int, x);
    const QIcon icon(":/images/" + image + ".svg");
    for (int ratio : {1, 2}) {
        const QImage drawn = icon.pixmap(QSize(32, 32), ratio).toImage();
        QCOMPARE(drawn.size(), QSize(32 * ratio, 32 * ratio)); // drawn at the ratio, not enlarged
        // A crisp edge: the pixel column before it empty, the first one inside fully covered.
        QCOMPARE(qAlpha(drawn.pixel(x * ratio - 1, row * ratio)), 0);
        QCOMPARE(qAlpha(drawn.pixel(x * ratio, row * ratio)), 255);
    }
    if (!image.endsWith("_disabled"))
        return;
    // The disabled image is what the buttons show when disabled, and it has no colour.
    QTemporaryDir dir;
    TmainForm main(dir.filePath("klvj.INI"));
    const char* button = image.startsWith("convert") ? "ConvertToolButton" : "SpeedButton1";
    const QImage shown =
        main.findChild<QToolButton*>(button)->icon().pixmap(QSize(32, 32), 1, QIcon::Disabled).toImage();
    QCOMPARE(shown, icon.pixmap(QSize(32, 32), 1).toImage());
    for (int y = 0; y < 32; ++y)
        for (int i = 0; i < 32; ++i) {
            const QRgb p = shown.pixel(i, y);
            QVERIFY2(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p), "a coloured pixel in a disabled image");
        }
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
