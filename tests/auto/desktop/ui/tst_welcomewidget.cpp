// The welcome page: the hint names the Run key as this system writes it, and
// the hardware line is this machine's profile.

#include "platform/platform.h"
#include "welcomewidget.h"

#include <QLabel>
#include <QtTest>

using qv::ui::WelcomeWidget;

class WelcomeWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void texts()
    {
        WelcomeWidget page;
        page.resize(1220, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const auto text = [&page](const char *name) {
            return page.findChild<QLabel *>(QLatin1String(name))->text();
        };
        QCOMPARE(text("hintLabel"), QStringLiteral("Select or drag folders above and click \"Run Analyzer\" "
                                                   "(Ctrl+R), or open a saved .qvsession session."));
        QCOMPARE(text("hardwareLabel"), qv::platform::detectCapabilities().summaryLine());
        QVERIFY(text("descriptionLabel").contains(QStringLiteral("diverged copies — even across")));

        QStringList titles;
        const QList<QLabel *> labels = page.findChild<QWidget *>(QStringLiteral("featureCards"))->findChildren<QLabel *>();
        for (const QLabel *label : labels) {
            if (!label->text().isEmpty())
                titles << label->text();
        }
        QCOMPARE(titles.filter(QStringLiteral("Exact Duplicates")).size(), 1);
        QCOMPARE(titles.filter(QStringLiteral("Superset Detection")).size(), 1);
        QCOMPARE(titles.filter(QStringLiteral("Maximal Subtree Pruning")).size(), 1);
        // The description wraps inside its 560 pixels, not at a narrower width.
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("descriptionLabel"))->width(), 560);
    }
};

QTEST_MAIN(WelcomeWidgetTest)
#include "tst_welcomewidget.moc"
