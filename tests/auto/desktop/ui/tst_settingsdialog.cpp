// The settings dialog shows what it is given within its controls' ranges and
// reads back what it shows; the main window applies it only on "Done". The
// about box carries the detected hardware profile.

#include "mainwindowharness.h"
#include "uitestsupport.h"

#include "platform/platform.h"
#include "settingsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

using qv::AnalyzerSettings;
using qv::ui::SettingsDialog;
using uitest::buttonTexted;
using uitest::MainWindowHarness;

// Makes the struct a metatype, so that a QVariant can carry it through the "given" and "readBack"
// columns of the data-driven test.
Q_DECLARE_METATYPE(AnalyzerSettings)

namespace {

// Searches the whole subtree of the dialog by object name and type together. Callers dereference
// the result at once, so both must match a control the dialog really has.
template <typename T>
T *child(const QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// The three thresholds differ from the defaults (2 files, 1 KB, 50 %), so a control left at its
// default is noticed. Each is also a value the controls can show exactly: 9 lies within 1 to 50,
// 102400 is the "100 KB" choice and 0.8 is 80 %. That is why these settings read back unchanged.
AnalyzerSettings tuned()
{
    AnalyzerSettings settings;
    settings.minFilesThreshold = 9;
    settings.minSizeBytesThreshold = 102400;
    settings.similarityThreshold = 0.8;
    settings.ignoreHiddenAndSystemFiles = false;
    settings.enableSampleHashing = true;
    settings.parallelDistinctVolumes = false;
    return settings;
}

// Flattens the six fields into one line, which serves both as failure message and as the basis of
// same(). The similarity is written with arg()'s default of six significant digits, and the flags
// appear as 0 or 1.
QString describe(const AnalyzerSettings &s)
{
    return QStringLiteral("%1 files, %2 bytes, %3, hidden %4, hashing %5, parallel %6")
        .arg(s.minFilesThreshold)
        .arg(s.minSizeBytesThreshold)
        .arg(s.similarityThreshold)
        .arg(s.ignoreHiddenAndSystemFiles)
        .arg(s.enableSampleHashing)
        .arg(s.parallelDistinctVolumes);
}

// Compares through describe(), so a similarity computed as 53 / 100 equals the literal 0.53 even
// if their last bits differ. A field that is left out of describe() is not compared here either.
bool same(const AnalyzerSettings &a, const AnalyzerSettings &b)
{
    return describe(a) == describe(b);
}

} // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. With native dialogs off, Qt's own dialogs stay ordinary
    // widgets that a test can find and read.
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    void layoutAndTexts();
    // Qt Test calls the _data slot first and then runs the slot of the same name once for each row
    // it added.
    void loadAndReadBack_data();
    void loadAndReadBack();
    void sliderStepsByFiveWithTheArrowKeys();
    void resetShowsTheDefaults();
    void mainWindowAppliesOnlyDone_data();
    void mainWindowAppliesOnlyDone();
    void aboutBoxCarriesTheHardwareProfile();
};

void SettingsDialogTest::layoutAndTexts()
{
    SettingsDialog dialog(AnalyzerSettings{});
    dialog.show();
    // The layout gives widgets their final sizes when the window is shown, so the width checks
    // below wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Analysis Settings"));
    QVERIFY(dialog.isModal());
    // Fixed at 480, unless a text needs more room in this font.
    QCOMPARE(dialog.minimumWidth(), dialog.maximumWidth());
    // A layout that needs 450 pixels leaves the dialog at 480, while one that needs 510 widens it
    // to 510.
    QCOMPARE(dialog.width(), qMax(480, dialog.layout()->minimumSize().width()));
    // Check boxes are abstract buttons too, so their long texts are measured along with the push
    // buttons. A button narrower than its size hint would cut its text.
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));

    // Texts with "&" show it, and none carries a mnemonic.
    QStringList groups;
    for (const QGroupBox *group : dialog.findChildren<QGroupBox *>()) {
        // In the raw title "&&" draws one ampersand and gives no mnemonic, whereas a single "&"
        // would turn the character after it into an Alt shortcut.
        QVERIFY2(QKeySequence::mnemonic(group->title()).isEmpty(), qPrintable(group->title()));
        // title() returns a copy, so the replacement changes the text to compare and not the group
        // box.
        groups << group->title().replace(QLatin1String("&&"), QLatin1String("&"));
    }
    QCOMPARE(groups, (QStringList{"Thresholds", "Filters & Hardware Optimization"}));
    // The texts are written as the user reads them, with a single "&". An empty tool tip means
    // that the box must have none.
    const struct {
        const char *name;
        const char *text;
        const char *toolTip;
    } checks[] = {
        {"ignoreHiddenCheck", "Ignore Hidden & OS System Files (.DS_Store, ._*, Thumbs.db, .Trashes)", ""},
        {"sampleHashingCheck", "Enable Head/Tail Sample SHA-256 Verification during partial comparisons",
         "Detects files that have the same byte size but different content."},
        {"parallelScanCheck", "Scan distinct physical drives simultaneously (auto-sequential on same drive)",
         "Uses OS volume IDs to scan two external drives in parallel while avoiding HDD head thrashing on a single "
         "drive."},
    };
    for (const auto &check : checks) {
        QCheckBox *box = child<QCheckBox>(&dialog, check.name);
        QVERIFY2(QKeySequence::mnemonic(box->text()).isEmpty(), check.name);
        QCOMPARE(QString(box->text()).replace(QLatin1String("&&"), QLatin1String("&")), QString::fromUtf8(check.text));
        QCOMPARE(box->toolTip(), QString::fromUtf8(check.toolTip));
    }

    QSpinBox *spin = child<QSpinBox>(&dialog, "minFilesSpin");
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 50);
    QCOMPARE(spin->suffix(), QStringLiteral(" files"));
    QComboBox *combo = child<QComboBox>(&dialog, "minSizeCombo");
    QStringList choices;
    QList<qint64> bytes;
    // Label and item data are collected side by side, so a choice that shows the right text but
    // carries the wrong number fails. The units are binary: "100 KB" is 100 * 1024 = 102400 and
    // "10 MB" is 10 * 1024 * 1024 = 10485760.
    for (int index = 0; index < combo->count(); ++index) {
        choices << combo->itemText(index);
        bytes << combo->itemData(index).toLongLong();
    }
    QCOMPARE(choices, (QStringList{"Any size", "1 KB", "100 KB", "1 MB", "10 MB"}));
    QCOMPARE(bytes, (QList<qint64>{0, 1024, 102400, 1048576, 10485760}));
    QSlider *slider = child<QSlider>(&dialog, "similaritySlider");
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    // The slider counts whole percents, so its range stands for thresholds from 0.20 to 0.95. The
    // single step of 5 governs the arrow keys and does not keep values in between, such as 53,
    // from being set.
    QCOMPARE(slider->minimum(), 20);
    QCOMPARE(slider->maximum(), 95);
    QCOMPARE(slider->singleStep(), 5);

    // The buttons, left to right, with "Done" the default.
    QPushButton *reset = buttonTexted(&dialog, QStringLiteral("Reset to Defaults"));
    QPushButton *cancel = buttonTexted(&dialog, QStringLiteral("Cancel"));
    QPushButton *done = buttonTexted(&dialog, QStringLiteral("Done"));
    // Stops at a missing button before the lines below dereference it.
    QVERIFY(reset && cancel && done);
    // x() is relative to the parent widget, so this order holds for buttons that share one parent.
    QVERIFY(reset->x() < cancel->x() && cancel->x() < done->x());
    QVERIFY(done->isDefault());
    // A dynamic property that was never set converts to false, so this passes only when the button
    // was really marked.
    QVERIFY(done->property("higPrimary").toBool());

    // The hardware card, read when the dialog was built.
    const qv::platform::HardwareCapabilities profile = qv::platform::detectCapabilities();
    QLabel *card = child<QLabel>(&dialog, "profileLabel");
    // The expected text comes from a second detection, so detectCapabilities() has to give the
    // same answer twice in one run. The strings go into one arg() call, which fills all places at
    // once and leaves a "%1" inside a label alone.
    QCOMPARE(card->text(), QStringLiteral("OS: %1  \u00b7  CPU: %2 (%3 threads)\nCrypto: %4\nFilesystem: %5\nUI: %6")
                               .arg(profile.osLabel, profile.cpuLabel, QString::number(profile.logicalThreads),
                                    profile.cryptoBackend, profile.filesystemBackend, profile.uiBackend));
    // As plain text, a "<" or "&" in a detected name is shown as it is and not read as markup.
    QCOMPARE(card->textFormat(), Qt::PlainText);
    QVERIFY(card->parentWidget()->property("higCard").toBool());
    // The profile shows whole, however many lines it wraps onto in the dialog's width.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // heightForWidth() gives the height that the wrapped text needs at the card's actual width. A
    // lower card would cut off its last lines.
    QVERIFY2(card->height() >= card->heightForWidth(card->width()),
             qPrintable(QStringLiteral("%1 < %2").arg(card->height()).arg(card->heightForWidth(card->width()))));

    // Exactly one label may be bold. Group box titles are not QLabels and do not count.
    QStringList headings;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->font().bold())
            headings << label->text();
    }
    QCOMPARE(headings, QStringList{QStringLiteral("Analysis Settings")});
}

// Each row holds the settings put in, what three of the controls then show, and what settings()
// returns. "given" and "readBack" differ where a range, a rounding or the fixed list of sizes
// cannot hold the given value.
void SettingsDialogTest::loadAndReadBack_data()
{
    QTest::addColumn<AnalyzerSettings>("given");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("percent");
    QTest::addColumn<AnalyzerSettings>("readBack");

    const AnalyzerSettings defaults;
    QTest::newRow("defaults") << defaults << 2 << "1 KB" << 50 << defaults;
    QTest::newRow("tuned") << tuned() << 9 << "100 KB" << 80 << tuned();

    // Starts from the defaults and changes one field, so a row names just what it varies and the
    // other controls are expected at 2 files, 1 KB and 50 %.
    const auto with = [](auto change) {
        AnalyzerSettings settings;
        change(settings);
        return settings;
    };
    // 5000 lies between the choices 1024 and 102400, and the list cannot hold it. The dialog shows
    // 1 KB, and reading back gives 1024, which is the default again.
    QTest::newRow("5000 bytes shows 1 KB, reads back 1024")
        << with([](AnalyzerSettings &s) { s.minSizeBytesThreshold = 5000; }) << 2 << "1 KB" << 50 << defaults;
    QTest::newRow("any size") << with([](AnalyzerSettings &s) { s.minSizeBytesThreshold = 0; }) << 2 << "Any size"
                              << 50 << with([](AnalyzerSettings &s) { s.minSizeBytesThreshold = 0; });
    QTest::newRow("10 MB") << with([](AnalyzerSettings &s) { s.minSizeBytesThreshold = 10485760; }) << 2 << "10 MB"
                           << 50 << with([](AnalyzerSettings &s) { s.minSizeBytesThreshold = 10485760; });
    // 0.525 is 52.5 %, which becomes 53. Cutting off the fraction or rounding the half to the even
    // neighbour would give 52.
    QTest::newRow("0.525 shows 53 %, the half away from zero")
        << with([](AnalyzerSettings &s) { s.similarityThreshold = 0.525; }) << 2 << "1 KB" << 53
        << with([](AnalyzerSettings &s) { s.similarityThreshold = 0.53; });
    QTest::newRow("0.53 is kept, not snapped to a step")
        << with([](AnalyzerSettings &s) { s.similarityThreshold = 0.53; }) << 2 << "1 KB" << 53
        << with([](AnalyzerSettings &s) { s.similarityThreshold = 0.53; });
    // 10 % lies below the slider's minimum of 20, so the dialog reads back 0.2 although nobody
    // moved the slider.
    QTest::newRow("0.1 shows 20 %") << with([](AnalyzerSettings &s) { s.similarityThreshold = 0.1; }) << 2 << "1 KB"
                                    << 20 << with([](AnalyzerSettings &s) { s.similarityThreshold = 0.2; });
    QTest::newRow("0.97 shows 95 %") << with([](AnalyzerSettings &s) { s.similarityThreshold = 0.97; }) << 2
                                     << "1 KB" << 95 << with([](AnalyzerSettings &s) { s.similarityThreshold = 0.95; });
    // 1e300 as a percentage does not fit into an int, and converting such a double is undefined
    // behaviour. The value therefore has to be limited to the range before it is converted.
    QTest::newRow("a huge threshold shows 95 %")
        << with([](AnalyzerSettings &s) { s.similarityThreshold = 1e300; }) << 2 << "1 KB" << 95
        << with([](AnalyzerSettings &s) { s.similarityThreshold = 0.95; });
    // The spin box runs from 1 to 50, so 0 is raised to 1 here and 100 is lowered to 50 in the
    // next row.
    QTest::newRow("0 files shows 1") << with([](AnalyzerSettings &s) { s.minFilesThreshold = 0; }) << 1 << "1 KB"
                                     << 50 << with([](AnalyzerSettings &s) { s.minFilesThreshold = 1; });
    QTest::newRow("100 files shows 50") << with([](AnalyzerSettings &s) { s.minFilesThreshold = 100; }) << 50
                                        << "1 KB" << 50 << with([](AnalyzerSettings &s) { s.minFilesThreshold = 50; });
}

void SettingsDialogTest::loadAndReadBack()
{
    QFETCH(AnalyzerSettings, given);
    QFETCH(int, files);
    QFETCH(QString, size);
    QFETCH(int, percent);
    QFETCH(AnalyzerSettings, readBack);

    // Loaded at construction, and again into a dialog that showed other values.
    SettingsDialog built(given);
    SettingsDialog reloaded(tuned());
    reloaded.loadFromSettings(given);
    // Neither dialog is shown, since the controls hold their values without a window.
    for (SettingsDialog *dialog : {&built, &reloaded}) {
        QCOMPARE(child<QSpinBox>(dialog, "minFilesSpin")->value(), files);
        // The suffix is fixed and does not follow the number, so the row "0 files shows 1" expects
        // "1 files".
        QCOMPARE(child<QSpinBox>(dialog, "minFilesSpin")->text(), QStringLiteral("%1 files").arg(files));
        QCOMPARE(child<QComboBox>(dialog, "minSizeCombo")->currentText(), size);
        QCOMPARE(child<QSlider>(dialog, "similaritySlider")->value(), percent);
        // The last "%" has no digit after it, so arg() leaves it in place and 53 becomes "53%".
        QCOMPARE(child<QLabel>(dialog, "similarityValueLabel")->text(), QStringLiteral("%1%").arg(percent));
        // The three flags are compared with the given settings, because a check box has no range
        // that could change them.
        QCOMPARE(child<QCheckBox>(dialog, "ignoreHiddenCheck")->isChecked(), given.ignoreHiddenAndSystemFiles);
        QCOMPARE(child<QCheckBox>(dialog, "sampleHashingCheck")->isChecked(), given.enableSampleHashing);
        QCOMPARE(child<QCheckBox>(dialog, "parallelScanCheck")->isChecked(), given.parallelDistinctVolumes);
        QVERIFY2(same(dialog->settings(), readBack), qPrintable(describe(dialog->settings())));
    }
}

void SettingsDialogTest::sliderStepsByFiveWithTheArrowKeys()
{
    SettingsDialog dialog(AnalyzerSettings{});
    dialog.show();
    // Keyboard focus needs an active window, so waiting for an exposed one would not be enough
    // here.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QSlider *slider = child<QSlider>(&dialog, "similaritySlider");
    slider->setFocus();
    // The slider starts at the default of 50, so one press leads to 55. The two presses to the
    // left below then pass 50 and end at 45.
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), 55);
    QCOMPARE(child<QLabel>(&dialog, "similarityValueLabel")->text(), QStringLiteral("55%"));
    QTest::keyClick(slider, Qt::Key_Left);
    QTest::keyClick(slider, Qt::Key_Left);
    QCOMPARE(child<QLabel>(&dialog, "similarityValueLabel")->text(), QStringLiteral("45%"));
    // QCOMPARE compares doubles with a small tolerance, so 45 / 100 need not match the literal in
    // its last bit.
    QCOMPARE(dialog.settings().similarityThreshold, 0.45);
}

void SettingsDialogTest::resetShowsTheDefaults()
{
    // Starts from values other than the defaults, so that the reset has something to change.
    SettingsDialog dialog(tuned());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(buttonTexted(&dialog, QStringLiteral("Reset to Defaults")), Qt::LeftButton);
    QVERIFY2(same(dialog.settings(), AnalyzerSettings{}), qPrintable(describe(dialog.settings())));
    QCOMPARE(child<QLabel>(&dialog, "similarityValueLabel")->text(), QStringLiteral("50%"));
    // The reset refills the controls and leaves the dialog open, so the user can still choose
    // between "Done" and "Cancel".
    QVERIFY(dialog.isVisible());
}

void SettingsDialogTest::mainWindowAppliesOnlyDone_data()
{
    // The ending is the text of the button to click, except for "Escape", which is sent as a key.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("applied");
    QTest::newRow("Reset then Done") << "Done" << true;
    QTest::newRow("Reset then Cancel") << "Cancel" << false;
    QTest::newRow("Reset then Escape") << "Escape" << false;
}

void SettingsDialogTest::mainWindowAppliesOnlyDone()
{
    QFETCH(QString, ending);
    QFETCH(bool, applied);
    MainWindowHarness harness;
    qv::AnalyzerController *controller = harness.controller();
    controller->setSettings(tuned());
    // Created after setSettings(), so a signal from the preparation is not counted.
    QSignalSpy settingsChanged(controller, &qv::AnalyzerController::settingsChanged);

    bool shown = false;
    AnalyzerSettings shownSettings;
    // The answer is in place before the key press, because the checks after press() follow without
    // a wait and expect the dialog to have opened and closed by then.
    uitest::ModalAnswer answer(
        [&](QWidget *modal) {
            auto *dialog = qobject_cast<SettingsDialog *>(modal);
            // Another modal widget is left untouched, and "shown" stays false.
            if (!dialog)
                return false;
            shown = true;
            // The dialog starts from the controller's settings.
            shownSettings = dialog->settings();
            // All three endings reset first, so "Cancel" and Escape have changed values to
            // discard.
            QTest::mouseClick(buttonTexted(dialog, QStringLiteral("Reset to Defaults")), Qt::LeftButton);
            if (ending == QLatin1String("Escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(buttonTexted(dialog, ending), Qt::LeftButton);
            return true;
        },
        10000, true);
    harness.press(Qt::Key_Comma);
    // If the shortcut opened no dialog, the test stops here and not at a puzzling comparison with
    // the untouched shownSettings.
    QVERIFY(shown);
    QVERIFY2(same(shownSettings, tuned()), qPrintable(describe(shownSettings)));
    const AnalyzerSettings expected = applied ? AnalyzerSettings{} : tuned();
    QVERIFY2(same(controller->settings, expected), qPrintable(describe(controller->settings)));
    // "Done" announces the whole set of changes with one signal, and the other endings send none.
    QCOMPARE(settingsChanged.size(), applied ? 1 : 0);
}

void SettingsDialogTest::aboutBoxCarriesTheHardwareProfile()
{
    MainWindowHarness harness;
    uitest::SeenMessage message;
    // The recorder is set up before the action is triggered. invokeMethod() calls straight through
    // within one thread, so the message can be checked as soon as it returns.
    auto answer = uitest::recordNextMessage(message);
    QMetaObject::invokeMethod(harness.window->findChild<QAction *>(QStringLiteral("aboutAction")), "trigger");
    QVERIFY(message.shown);
    QCOMPARE(message.title, QStringLiteral("About Quorvel"));
    QCOMPARE(message.buttonCount, 1);

    const qv::platform::HardwareCapabilities profile = qv::platform::detectCapabilities();
    // The heading is fixed up to the opening bracket, and what stands inside the brackets is left
    // open.
    QVERIFY2(message.text.startsWith(QStringLiteral("<h3>Quorvel 2.0 (")), qPrintable(message.text));
    const qsizetype headingEnd = message.text.indexOf(QStringLiteral("</h3>"));
    QVERIFY(headingEnd > 0);
    // 5 is the length of the closing heading tag, so the rest starts right behind it. The check
    // above rules out the -1 that indexOf() returns when the tag is absent.
    const QString afterHeading = message.text.mid(headingEnd + 5);
    QVERIFY2(afterHeading.startsWith(QStringLiteral("<p>")) && afterHeading.contains(QStringLiteral("macOS, Windows and Linux")),
             qPrintable(afterHeading));
    // The box shows rich text, so the detected strings are expected in escaped form. The two
    // counts are plain digits and need no escaping.
    const QString hardware =
        QStringLiteral("<p><b>Hardware Acceleration Profile:</b><br>OS: %1 (%2)<br>CPU: %3 logical threads "
                       "(%4 performance cores)<br>Crypto: %5<br>Filesystem: %6<br>UI Integration: %7</p>")
            .arg(profile.osLabel.toHtmlEscaped(), profile.cpuLabel.toHtmlEscaped(),
                 QString::number(profile.logicalThreads), QString::number(profile.performanceCores),
                 profile.cryptoBackend.toHtmlEscaped(), profile.filesystemBackend.toHtmlEscaped(),
                 profile.uiBackend.toHtmlEscaped());
    // The profile has to be the last paragraph, with nothing after it.
    QVERIFY2(message.text.endsWith(hardware), qPrintable(message.text));
}

// Supplies main() with a QApplication, which widgets need. The .moc include below belongs here
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(SettingsDialogTest)
#include "tst_settingsdialog.moc"
