/*
 * Works out where the program's resource files lie from the place of its executable, and loads the
 * About picture from there. The program's folder, with links resolved, is matched against the
 * known install layouts, and the picture's path built from it is kept for later calls. The loader
 * then thins a picture that is too wide, and answers with a null image when loading fails.
 */
#include "about_picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zelvo {

QString resource_dir_for(const QString &program_dir)
{
    const QDir dir(program_dir);
    // Installed under any prefix: <prefix>/bin/zelvo-reader, its files in <prefix>/share.
    if (dir.dirName() == QLatin1String("bin")) {
        QString shared = QDir::cleanPath(dir.filePath(QStringLiteral("../share/zelvo-reader")));
        // A program folder merely called bin, with no shared folder beside it, falls through to
        // the last return.
        if (QFileInfo(shared).isDir())
            return shared;
    }
    // A macOS application bundle: Contents/MacOS/<program>, its files in Contents/Resources.
    if (dir.dirName() == QLatin1String("MacOS") &&
        QFileInfo(dir.absolutePath()).dir().dirName() == QLatin1String("Contents")) {
        QString resources = QDir::cleanPath(dir.filePath(QStringLiteral("../Resources")));
        if (QFileInfo(resources).isDir())
            return resources;
    }
    return program_dir;
}

QString _bundle_base_dir()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // canonicalPath is empty when the file cannot be resolved; the plain absolute path then
    // serves.
    const QString resolved = program.canonicalPath();
    return resource_dir_for(resolved.isEmpty() ? program.absolutePath() : resolved);
}

const QString &zelvorane_model_png()
{
    // Set once, on the first call, so the application object must exist by then.
    static const QString path =
        QDir(_bundle_base_dir()).filePath(QStringLiteral("zelvorane_model.png"));
    return path;
}

QImage zelvorane_photoimage(int max_width, const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QImage picture;
    if (!picture.load(path, "PNG"))
        return {};
    const int width = picture.width();
    // A max_width below 1 means no limit, and it never reaches the division below.
    if (max_width < 1 || width <= max_width)
        return picture;

    // Rounded up so that the result fits: width 1000 at max_width 440 gives step 3 and 334
    // columns, the last read from column 999.
    const int step = (width + max_width - 1) / max_width;
    const int height = picture.height();
    // One fixed 32-bit format, so that a pixel is one word of a scan line whatever the file held.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage reduced((width + step - 1) / step, (height + step - 1) / step, QImage::Format_ARGB32);
    for (int y = 0; y < reduced.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(y * step));
        auto *to = reinterpret_cast<QRgb *>(reduced.scanLine(y));
        for (int x = 0; x < reduced.width(); ++x)
            to[x] = from[x * step];
    }
    return reduced;
}

} // namespace zelvo
