/*
 * Builds the start page from top to bottom in its constructor, with small helpers for grey labels,
 * feature cards and centred rows. Frames marked higCard get their look from the application style
 * sheet, while icons and grey texts receive their colours directly as they are created. Every
 * widget has a parent, so the page owns them all and keeps no pointers of its own.
 */
#include "welcomewidget.h"

#include "pageparts.h"
#include "platform/platform.h"
#include "shortcuts.h"
#include "stylesheettext.h"
#include "theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this Qt guesses the format, and a text that looks like markup would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(secondaryTextStyle());
    return label;
}

QFrame *makeFeatureCard(SymbolIcon icon, const QColor &color, const QString &title, const QString &text,
                        QWidget *parent)
{
    auto *card = new QFrame(parent);
    // Matches the QFrame[higCard="true"] rule of the application sheet. QLabel is a QFrame too,
    // but the labels inside lack the property and so get no border.
    card->setProperty("higCard", true);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(makeIconLabel(icon, color, 20, card));
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setFont(Theme::headlineFont());
    // Three cards share at most 760 pixels: with a large system font a title takes two lines.
    titleLabel->setWordWrap(true);
    // The stretch gives the title all the width beside the icon, which it needs for wrapping
    // sensibly.
    header->addWidget(titleLabel, 1);
    layout->addLayout(header);

    auto *body = secondaryLabel(text, card);
    body->setWordWrap(true);
    body->setFont(Theme::captionFont());
    layout->addWidget(body);
    // Takes up the spare height when a neighbouring card is taller, so icon, title and text stay
    // at the top.
    layout->addStretch();
    return card;
}

// `widget` centred in a row of its own; with `stretch` it takes the row's
// width up to its maximum (a wrapped text would else wrap at a narrow width).
QHBoxLayout *centred(QWidget *widget, int stretch = 0)
{
    // The row has no parent yet; the caller's addLayout() takes ownership. The outer stretches
    // have factor 0, so a widget with factor 1 grows first and they share only what its maximum
    // width leaves over.
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(widget, stretch);
    row->addStretch();
    return row;
}

} // namespace

WelcomeWidget::WelcomeWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("welcomePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(16);
    // Together with the stretch of 2 at the end, this splits spare height one to two: of 90 spare
    // pixels, 30 go above the content and 60 below, so it sits a little above the middle.
    layout->addStretch(1);

    auto *driveIcon = makeIconLabel(SymbolIcon::Drive, Theme::accentColor(), 56, this);
    driveIcon->setAlignment(Qt::AlignCenter);
    layout->addWidget(driveIcon);

    auto *headline = new QLabel(QStringLiteral("Quorvel"), this);
    headline->setFont(Theme::titleFont(8));
    headline->setAlignment(Qt::AlignCenter);
    layout->addWidget(headline);

    auto *description = secondaryLabel(
        QStringLiteral("Compare external drives or backup folders to detect duplicate trees, out-of-date "
                       "supersets, and diverged copies — even across renamed or moved paths."),
        this);
    description->setObjectName(QStringLiteral("descriptionLabel"));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setMaximumWidth(560);
    layout->addLayout(centred(description, 1));

    layout->addSpacing(8);
    auto *featureRow = new QHBoxLayout;
    featureRow->setSpacing(14);
    featureRow->addStretch();
    auto *features = new QWidget(this);
    features->setObjectName(QStringLiteral("featureCards"));
    // Less two gaps of 14, three even cards get about 244 pixels each, and 212 for their contents
    // inside the side margins of 16.
    features->setMaximumWidth(760);
    auto *cards = new QHBoxLayout(features);
    // The inner layout would otherwise add its default margins and take that width from the cards.
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(14);
    cards->addWidget(makeFeatureCard(
        SymbolIcon::CheckCircle, Theme::green(), QStringLiteral("Exact Duplicates"),
        QStringLiteral("Hardware-accelerated Merkle SHA-256 fingerprints match identical folder trees "
                       "regardless of root name or mount point."),
        features));
    cards->addWidget(makeFeatureCard(
        SymbolIcon::ArrowUpRightCircle, Theme::blue(), QStringLiteral("Superset Detection"),
        QStringLiteral("Identifies which drive holds the newer, more complete copy when extra files have "
                       "been added over time."),
        features));
    cards->addWidget(makeFeatureCard(
        SymbolIcon::ArrowsCircle, Theme::orange(), QStringLiteral("Maximal Subtree Pruning"),
        QStringLiteral("Suppresses noisy child-folder alerts when a parent directory already matches, "
                       "keeping triage clean."),
        features));
    featureRow->addWidget(features);
    featureRow->addStretch();
    layout->addLayout(featureRow);

    layout->addSpacing(8);
    auto *hardwarePill = new QFrame(this);
    hardwarePill->setProperty("higCard", true);
    auto *pillRow = new QHBoxLayout(hardwarePill);
    pillRow->setContentsMargins(12, 6, 12, 6);
    pillRow->setSpacing(8);
    pillRow->addWidget(makeIconLabel(SymbolIcon::Chip, Theme::indigo(), 16, hardwarePill));
    // The hardware is queried once, while the page is being built.
    auto *hardware = secondaryLabel(platform::detectCapabilities().summaryLine(), hardwarePill);
    hardware->setObjectName(QStringLiteral("hardwareLabel"));
    hardware->setFont(Theme::captionFont());
    pillRow->addWidget(hardware);
    // Without a stretch factor the pill stays as wide as its contents ask for, unlike the
    // description above.
    layout->addLayout(centred(hardwarePill));

    auto *hint = secondaryLabel(
        QStringLiteral("Select or drag folders above and click \"Run Analyzer\" (%1), or open a saved "
                       ".qvsession session.")
            .arg(shortcuts::runAnalysis().toString(QKeySequence::NativeText)),
        this);
    hint->setObjectName(QStringLiteral("hintLabel"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setFont(Theme::captionFont());
    layout->addWidget(hint);
    layout->addStretch(2);
}

} // namespace qv::ui
