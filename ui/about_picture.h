#pragma once

// The About picture: where the program keeps it and how it is loaded for the About dialog.

#include <QImage>
#include <QString>

namespace zelvo {

/// The widest About picture shown; wider ones are reduced.
inline constexpr int ABOUT_PICTURE_MAX_WIDTH = 440;

/// The folder that holds the program's resource files: resource_dir_for the folder of the
/// program file, symbolic links resolved. Needs the application object.
QString _bundle_base_dir();

/// The resource folder of a program file in program_dir: <prefix>/share/zelvo-reader when
/// program_dir is <prefix>/bin and that folder exists, Contents/Resources when program_dir is
/// a macOS bundle's Contents/MacOS and that folder exists, else program_dir itself (a build
/// tree, or an unpackaged program with its files beside it).
QString resource_dir_for(const QString &program_dir);

/// "zelvorane_model.png" in _bundle_base_dir(), worked out on the first call and kept.
const QString &zelvorane_model_png();

/// The PNG picture at path, at most max_width pixels wide: a wider one keeps every step-th
/// pixel of each row and column, starting with the first, step = ceil(width / max_width), with
/// no smoothing; the height is never looked at. A null image when path is no regular file or
/// holds no readable PNG picture.
QImage zelvorane_photoimage(int max_width = ABOUT_PICTURE_MAX_WIDTH,
                            const QString &path = zelvorane_model_png());

} // namespace zelvo
