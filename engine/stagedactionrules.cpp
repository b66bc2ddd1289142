#include "stagedactionrules.h"

#include "scriptquoting.h"

#include <QDir>
#include <QStringList>

#include <optional>

namespace qv {

namespace {

// ":/x" counts as absolute for Qt (a resource path) but would be a relative
// path for rm.
bool isAbsoluteFolderPath(const QString &path)
{
    return QDir::isAbsolutePath(path) && !path.startsWith(QLatin1Char(':'));
}

// U+0000 would end the path early inside a shell word, and a lone surrogate
// names no byte string: neither can come from a listed directory.
bool holdsNoFileNameCharacter(QStringView path)
{
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = path[i].unicode();
        if (unit == 0)
            return true;
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= size || !QChar::isLowSurrogate(path[i + 1].unicode()))
                return true;
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            return true;
        }
    }
    return false;
}

// Every segment after the leading one (empty, or a drive) is a real name.
bool hasOnlyNamedSegments(const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString &segment = segments.at(i);
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

QString folderShapeProblem(const QString &path)
{
    if (holdsNoFileNameCharacter(path))
        return QStringLiteral("a folder path holds a character that no file name holds");
    if (QDir::cleanPath(path) == QDir::rootPath() || path == QDir::rootPath())
        return QStringLiteral("a folder path is the file system's root");
    if (!hasOnlyNamedSegments(path))
        return QStringLiteral("a folder path holds an empty, \".\" or \"..\" segment");
    return {};
}

// A root as the scanner used it: absolute and cleaned, or nothing.
std::optional<QString> usableRoot(const QString &root)
{
    if (!isAbsoluteFolderPath(root) || holdsNoFileNameCharacter(root))
        return std::nullopt;
    return QDir::cleanPath(root);
}

// `path` is the root itself or lies below it.
bool liesWithin(const QString &path, const QString &root)
{
    if (root == QDir::rootPath())
        return true;
    return path.startsWith(root)
        && (path.size() == root.size() || path.at(root.size()) == QLatin1Char('/'));
}

bool liesStrictlyInside(const QString &path, const QString &outer)
{
    return path.size() > outer.size() && liesWithin(path, outer);
}

} // namespace

QString stagedActionLeftOutReason(AnalysisMode mode, const QString &folderAPath, const QString &folderBPath,
                                  const FolderMatch &match, ScriptFormat format)
{
    const QString &a = match.folderA.path;
    const QString &b = match.folderB.path;
    if (!isAbsoluteFolderPath(a) || !isAbsoluteFolderPath(b))
        return QStringLiteral("its folder paths are not both absolute");
    for (const QString *path : {&a, &b}) {
        const QString problem = folderShapeProblem(*path);
        if (!problem.isEmpty())
            return problem;
    }
    if (a == b)
        return QStringLiteral("both folders are the same path");
    if (liesStrictlyInside(a, b) || liesStrictlyInside(b, a))
        return QStringLiteral("one folder lies inside the other");

    // Across two volumes each folder lies in its own side's root; a pass
    // inside one volume has both folders in that volume's root.
    const bool bothInA = mode == AnalysisMode::SingleVolume || match.scope == MatchScope::InternalA;
    const bool bothInB = !bothInA && match.scope == MatchScope::InternalB;
    const auto placementProblem = [&](QChar folder, const QString &path, QChar side) -> QString {
        const std::optional<QString> root = usableRoot(side == u'A' ? folderAPath : folderBPath);
        if (!root)
            return QStringLiteral("the analysed root of side %1 is not an absolute path").arg(side);
        if (!liesWithin(path, *root))
            return QStringLiteral("folder %1 lies outside the analysed root of side %2").arg(QString(folder), QString(side));
        return {};
    };
    const QString problemOfA = placementProblem(u'A', a, bothInB ? u'B' : u'A');
    if (!problemOfA.isEmpty())
        return problemOfA;
    const QString problemOfB = placementProblem(u'B', b, bothInA ? u'A' : u'B');
    if (!problemOfB.isEmpty())
        return problemOfB;

    if (format != ScriptFormat::BashRsync && (holdsUnprintable(a) || holdsUnprintable(b))) {
        return QStringLiteral(
            "a folder path holds a control character or a byte that is not UTF-8; this PowerShell script names "
            "no such path");
    }
    return {};
}

bool keptSideHoldsEverything(MatchCategory category, FolderActionChoice action)
{
    switch (category) {
    case MatchCategory::ExactDuplicate:
        return action == FolderActionChoice::KeepADeleteB || action == FolderActionChoice::KeepBDeleteA;
    case MatchCategory::SourceAIsSuperset:
        return action == FolderActionChoice::KeepADeleteB;
    case MatchCategory::SourceBIsSuperset:
        return action == FolderActionChoice::KeepBDeleteA;
    default:
        return false;
    }
}

} // namespace qv
