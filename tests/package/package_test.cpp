// The program as a user installs it: the install tree under any prefix, and the Debian
// package installed on this machine for real. Each installed program is started under its
// own Xvfb server and must show the About picture, which it finds relative to itself.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "tests/support/program_environment.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/tool_runner.h"
#include "tests/support/xvfb_display.h"
#include "tools/make_test_pdf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <optional>

namespace {

const QString APP_ID = QStringLiteral(ZELVO_APP_ID);
constexpr int STEP_TIMEOUT_MS = 30000;
// Building the package and the package manager's runs, on a loaded machine.
constexpr int PACKAGE_TIMEOUT_MS = 240000;

// The About picture's background (the picture is 420 x 260 pixels, mostly background);
// nothing else in the About dialog has this colour.
constexpr QRgb PICTURE_BACKGROUND = qRgb(250, 250, 248);
constexpr qsizetype LEAST_PICTURE_PIXELS = 30000;

using zelvo::test::ToolResult;

/// Runs a program to its end, at most timeout_ms.
ToolResult run(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
               int timeout_ms = STEP_TIMEOUT_MS)
{
    return zelvo::test::run_tool(program, arguments, env, timeout_ms);
}

std::string describe(const ToolResult &r)
{
    return "exit " + std::to_string(r.code) + "\n" + r.out.toStdString() + r.err.toStdString();
}

QString tool_path(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

using zelvo::test::count_pixels;
using zelvo::test::stop;

/// A private Xvfb server.
struct Display : zelvo::test::Display
{
    Display() : zelvo::test::Display(tool_path("Xvfb"), STEP_TIMEOUT_MS) {}
};

/// Whether the image holds at least `least` different colours: a painted window, with its
/// smoothed text, does; a window not painted yet does not.
bool has_colours(const QImage &image, int least)
{
    QSet<QRgb> seen;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            seen.insert(line[x]);
            if (seen.size() >= least)
                return true;
        }
    }
    return false;
}

/// The first visible window whose title matches the pattern, waiting for it up to the deadline.
std::optional<QString> find_window(const QString &title_pattern, const QProcessEnvironment &env,
                                   int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    do {
        const ToolResult found = run(tool_path("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), title_pattern},
                                     env);
        const QByteArray first = found.out.trimmed().split('\n').first().trimmed();
        if (found.finished && !first.isEmpty())
            return QString::fromLatin1(first);
        QThread::msleep(200);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

std::optional<QImage> screenshot(const QString &window, const QProcessEnvironment &env)
{
    const ToolResult png =
        run(tool_path("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")}, env);
    QImage shot;
    if (png.finished && shot.loadFromData(png.out, "PNG"))
        return shot;
    return std::nullopt;
}

/// What the About dialog of a started program showed.
struct AboutLook
{
    bool main_window = false; ///< the main window opened and painted its word area
    bool dialog = false;      ///< the About dialog opened
    qsizetype picture_pixels = 0;
    bool silent = false; ///< the program wrote nothing to its standard output or error
};

/// Starts the program under its own Xvfb server with an empty home, opens Help > About
/// Zelvo-Reader with the mouse and keys, and looks at the dialog until the picture shows
/// (want_picture) or the dialog's look has settled.
AboutLook look_at_about_dialog(const QString &program_path, bool want_picture)
{
    AboutLook look;
    QTemporaryDir home;
    Display display;
    if (!home.isValid() || display.name().isEmpty())
        return look;
    const QProcessEnvironment env = zelvo::test::environment_for(display.name(), home.path());

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(program_path, {});
    if (!program.waitForStarted(STEP_TIMEOUT_MS))
        return look;

    const auto window = find_window(QStringLiteral("^Zelvo-Reader$"), env, STEP_TIMEOUT_MS);
    // Painted and taking events: the dark word area shows.
    QDeadlineTimer painted(STEP_TIMEOUT_MS);
    while (window && !look.main_window && !painted.hasExpired()) {
        const auto shot = screenshot(*window, env);
        look.main_window = shot && count_pixels(*shot, qRgb(0x1a, 0x1a, 0x1a)) > 20000;
        if (!look.main_window)
            QThread::msleep(200);
    }
    if (!look.main_window) {
        stop(program);
        return look;
    }

    // A click on the first menu's title ("File"), at the menu bar's left end, makes the window
    // the active one; Escape closes that menu, Alt+H opens "Help" on its first item, Down
    // selects the second, "About Zelvo-Reader", and Return chooses it. A machine too busy to
    // take the first try gets another.
    const QString xdotool = tool_path("xdotool");
    std::optional<QString> dialog;
    for (int attempt = 0; attempt < 3 && !dialog; ++attempt) {
        run(xdotool, {QStringLiteral("key"), QStringLiteral("Escape")}, env);
        run(xdotool,
            {QStringLiteral("mousemove"), QStringLiteral("--window"), *window, QStringLiteral("12"),
             QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")},
            env);
        QThread::msleep(500);
        for (const char *key : {"Escape", "alt+h", "Down", "Return"}) {
            run(xdotool, {QStringLiteral("key"), QString::fromLatin1(key)}, env);
            QThread::msleep(300);
        }
        dialog = find_window(QStringLiteral("^About Zelvo-Reader$"), env, STEP_TIMEOUT_MS / 3);
    }
    look.dialog = dialog.has_value();

    // Look until the picture shows, or until two looks in a row agree on a painted dialog.
    std::optional<QImage> previous;
    QDeadlineTimer deadline(STEP_TIMEOUT_MS);
    while (dialog && !deadline.hasExpired()) {
        const auto shot = screenshot(*dialog, env);
        if (shot) {
            look.picture_pixels = count_pixels(*shot, PICTURE_BACKGROUND);
            if (want_picture && look.picture_pixels >= LEAST_PICTURE_PIXELS)
                break;
            const bool painted_dialog = has_colours(*shot, 8);
            if (!want_picture && painted_dialog && previous && *previous == *shot)
                break;
            previous = shot;
        }
        QThread::msleep(300);
    }

    look.silent =
        program.readAllStandardOutput().isEmpty() && program.readAllStandardError().isEmpty();
    stop(program);
    return look;
}

/// Key=value lines of a desktop entry's main group.
std::map<QString, QString> desktop_entry(const QString &path)
{
    std::map<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.emplace(line.first(equals), line.sliced(equals + 1));
    }
    return keys;
}

bool have_display_tools()
{
    return !tool_path("Xvfb").isEmpty() && !tool_path("xdotool").isEmpty() &&
           !tool_path("import").isEmpty();
}

bool have_validators()
{
    return !tool_path("desktop-file-validate").isEmpty() && !tool_path("appstreamcli").isEmpty();
}

/// Checks the files that desktops look for under prefix (an installed tree's root).
void expect_desktop_files(const QString &prefix)
{
    const QDir root(prefix);
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("bin/zelvo-reader"))).isExecutable());
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("libexec/zelvo-reader/zelvo-parse")))
                    .isExecutable());
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("share/zelvo-reader/zelvorane_model.png")))
                    .isFile());
    const QString desktop =
        root.filePath(QStringLiteral("share/applications/%1.desktop").arg(APP_ID));
    const QString metainfo =
        root.filePath(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(APP_ID));
    ASSERT_TRUE(QFileInfo(desktop).isFile()) << desktop.toStdString();
    ASSERT_TRUE(QFileInfo(metainfo).isFile()) << metainfo.toStdString();

    // The entry starts the installed program and names the installed icon.
    const auto entry = desktop_entry(desktop);
    // It is offered for PDF, text and EPUB files and gets what the user opens as URLs.
    EXPECT_EQ(entry.count(QStringLiteral("Exec")) ? entry.at(QStringLiteral("Exec")) : QString(),
              "zelvo-reader %U");
    EXPECT_EQ(entry.count(QStringLiteral("MimeType")) ? entry.at(QStringLiteral("MimeType"))
                                                      : QString(),
              "application/pdf;text/plain;application/epub+zip;");
    EXPECT_EQ(entry.count(QStringLiteral("Icon")) ? entry.at(QStringLiteral("Icon")) : QString(),
              APP_ID);
    const QString icons = root.filePath(QStringLiteral("share/icons/hicolor"));
    QFile svg(QStringLiteral("%1/scalable/apps/%2.svg").arg(icons, APP_ID));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << svg.fileName().toStdString();
    EXPECT_TRUE(svg.readAll().contains("<svg "));
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString png = QStringLiteral("%1/%2x%2/apps/%3.png").arg(icons).arg(size).arg(APP_ID);
        EXPECT_EQ(QImage(png).size(), QSize(size, size)) << png.toStdString();
    }

    if (!have_validators()) {
        ADD_FAILURE() << "desktop-file-validate and appstreamcli are missing (tools/setup.sh)";
        return;
    }
    const ToolResult desktop_check = run(tool_path("desktop-file-validate"), {desktop});
    EXPECT_TRUE(desktop_check.finished && desktop_check.out.trimmed().isEmpty())
        << describe(desktop_check);
    const ToolResult metainfo_check =
        run(tool_path("appstreamcli"),
            {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_TRUE(metainfo_check.finished) << describe(metainfo_check);
}

/// cmake --install of this build tree into prefix.
ToolResult install_build_tree(const QString &prefix)
{
    return run(QStringLiteral(ZELVO_CMAKE),
               {QStringLiteral("--install"), QStringLiteral(ZELVO_BUILD_DIR),
                QStringLiteral("--prefix"), prefix},
               QProcessEnvironment::systemEnvironment(), PACKAGE_TIMEOUT_MS);
}

TEST(InstallTree, HoldsWhatDesktopsLookForAndValidates)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = dir.filePath(QStringLiteral("prefix"));
    const ToolResult installed = install_build_tree(prefix);
    ASSERT_TRUE(installed.finished) << describe(installed);
    expect_desktop_files(prefix);
}

TEST(InstallTree, MovedWhole_StillFindsTheAboutPicture)
{
    if (!have_display_tools())
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import (tools/setup.sh)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first"));
    const ToolResult installed = install_build_tree(first);
    ASSERT_TRUE(installed.finished) << describe(installed);
    // Nothing of the first prefix is remembered: the program looks relative to itself.
    const QString moved = dir.filePath(QStringLiteral("moved prefix/zelvo"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
    ASSERT_TRUE(QDir().rename(first, moved));

    const QString program = moved + QStringLiteral("/bin/zelvo-reader");
    const AboutLook with_picture = look_at_about_dialog(program, true);
    ASSERT_TRUE(with_picture.main_window) << "the installed program's window did not show";
    ASSERT_TRUE(with_picture.dialog) << "the About dialog did not open";
    EXPECT_GE(with_picture.picture_pixels, LEAST_PICTURE_PIXELS);
    EXPECT_TRUE(with_picture.silent);

    // Without the resource the same look finds none of the picture's pixels, so the pixels
    // above came from the installed file.
    ASSERT_TRUE(QFile::remove(moved + QStringLiteral("/share/zelvo-reader/zelvorane_model.png")));
    const AboutLook without = look_at_about_dialog(program, false);
    ASSERT_TRUE(without.dialog) << "the About dialog did not open";
    EXPECT_EQ(without.picture_pixels, 0);
}

/// The word list that the installed program prints for a one-page PDF, by its document reader.
ToolResult pdf_words(const QString &program, const QTemporaryDir &dir)
{
    const QString pdf = dir.filePath(QStringLiteral("one.pdf"));
    QFile file(pdf);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(
            QByteArray::fromStdString(zelvo::test_pdf::make_test_pdf({{{"Installed words"}}})));
    file.close();
    return run(program, {QStringLiteral("--words"), pdf});
}

TEST(InstallTree, MovedWhole_ReadsPdfsWithItsDocumentReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first"));
    const ToolResult installed = install_build_tree(first);
    ASSERT_TRUE(installed.finished) << describe(installed);
    const QString moved = dir.filePath(QStringLiteral("moved prefix/zelvo"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
    ASSERT_TRUE(QDir().rename(first, moved));

    const QString program = moved + QStringLiteral("/bin/zelvo-reader");
    const ToolResult words = pdf_words(program, dir);
    EXPECT_TRUE(words.finished && words.code == 0) << describe(words);
    EXPECT_EQ(words.out, "Installed\nwords\n");

    // Without it the load says what is missing.
    ASSERT_TRUE(QFile::remove(moved + QStringLiteral("/libexec/zelvo-reader/zelvo-parse")));
    const ToolResult without = pdf_words(program, dir);
    EXPECT_EQ(without.code, 1) << describe(without);
    EXPECT_TRUE(without.out.isEmpty());
    EXPECT_TRUE(without.err.contains("the document reader (zelvo-parse) is not installed"))
        << describe(without);
}

bool package_installed(const char *name)
{
    const ToolResult status =
        run(tool_path("dpkg-query"),
            {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QString::fromLatin1(name)});
    return status.finished && status.out.contains("install ok installed");
}

/// Removes the package with its configuration: when asked, and in any case when the test ends.
class Purge
{
public:
    Purge() = default;
    Purge(const Purge &) = delete;
    Purge &operator=(const Purge &) = delete;
    ~Purge() { now(); }

    ToolResult now()
    {
        if (m_done)
            return {};
        m_done = true;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
        ToolResult purged =
            run(tool_path("apt-get"),
                {QStringLiteral("purge"), QStringLiteral("-y"), QStringLiteral("-q"),
                 QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=120"),
                 QStringLiteral("zelvo-reader")},
                env, PACKAGE_TIMEOUT_MS);
        EXPECT_TRUE(purged.finished) << describe(purged);
        return purged;
    }

private:
    bool m_done = false;
};

TEST(DebianPackage, InstallsStartsWithItsAboutPictureAndRemovesCleanly)
{
    if (ZELVO_SANITIZED)
        GTEST_SKIP() << "a sanitizer build is not packaged";
    if (geteuid() != 0)
        GTEST_SKIP() << "installs a package on this machine: runs as root only, as in CI";
    if (tool_path("apt-get").isEmpty() || tool_path("dpkg-deb").isEmpty() ||
        tool_path("dpkg-shlibdeps").isEmpty())
        GTEST_SKIP() << "needs a Debian system with dpkg-dev (tools/setup.sh)";
    if (!have_display_tools())
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import (tools/setup.sh)";
    if (package_installed("zelvo-reader"))
        GTEST_SKIP() << "a zelvo-reader package is installed already; the test leaves it alone";

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const ToolResult packed =
        run(QStringLiteral(ZELVO_CPACK),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path(),
             QStringLiteral("--config"), QStringLiteral(ZELVO_BUILD_DIR "/CPackConfig.cmake")},
            QProcessEnvironment::systemEnvironment(), PACKAGE_TIMEOUT_MS);
    ASSERT_TRUE(packed.finished) << describe(packed);
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << describe(packed);
    EXPECT_TRUE(debs.first().startsWith(QStringLiteral("zelvo-reader_" ZELVO_VERSION "_")))
        << debs.first().toStdString();
    const QString deb = out.filePath(debs.first());

    const ToolResult fields = run(tool_path("dpkg-deb"), {QStringLiteral("--field"), deb});
    ASSERT_TRUE(fields.finished) << describe(fields);
    EXPECT_TRUE(fields.out.contains("Package: zelvo-reader\n")) << fields.out.toStdString();
    const QByteArray depends = fields.out.mid(fields.out.indexOf("Depends:")).split('\n').first();
    // The linked libraries, found by dpkg-shlibdeps, and Qt's platform plugins for a display.
    for (const char *dependency :
         {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins"})
        EXPECT_TRUE(depends.contains(dependency)) << dependency << " in " << depends.toStdString();

    Purge purge;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    const ToolResult installed =
        run(tool_path("apt-get"),
            {QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("-q"),
             QStringLiteral("--no-install-recommends"), QStringLiteral("-o"),
             QStringLiteral("DPkg::Lock::Timeout=120"), deb},
            env, PACKAGE_TIMEOUT_MS);
    ASSERT_TRUE(installed.finished) << describe(installed);
    ASSERT_TRUE(package_installed("zelvo-reader"));

    expect_desktop_files(QStringLiteral("/usr"));
    const ToolResult libraries = run(tool_path("ldd"), {QStringLiteral("/usr/bin/zelvo-reader")});
    EXPECT_TRUE(libraries.finished && !libraries.out.contains("not found")) << describe(libraries);
    const ToolResult helper_libraries =
        run(tool_path("ldd"), {QStringLiteral("/usr/libexec/zelvo-reader/zelvo-parse")});
    EXPECT_TRUE(helper_libraries.finished && !helper_libraries.out.contains("not found"))
        << describe(helper_libraries);
    QTemporaryDir documents;
    ASSERT_TRUE(documents.isValid());
    const ToolResult words = pdf_words(QStringLiteral("/usr/bin/zelvo-reader"), documents);
    EXPECT_TRUE(words.finished && words.code == 0) << describe(words);
    EXPECT_EQ(words.out, "Installed\nwords\n");

    // The desktop entry's Exec=zelvo-reader is found on the PATH as the installed program.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("zelvo-reader"));
    EXPECT_EQ(program, "/usr/bin/zelvo-reader");
    const AboutLook look = look_at_about_dialog(QStringLiteral("/usr/bin/zelvo-reader"), true);
    EXPECT_TRUE(look.main_window) << "the installed program's window did not show";
    EXPECT_TRUE(look.dialog) << "the About dialog did not open";
    EXPECT_GE(look.picture_pixels, LEAST_PICTURE_PIXELS);
    EXPECT_TRUE(look.silent);

    ASSERT_TRUE(purge.now().finished);
    EXPECT_FALSE(package_installed("zelvo-reader"));
    for (const char *file :
         {"/usr/bin/zelvo-reader", "/usr/libexec/zelvo-reader", "/usr/share/zelvo-reader",
          "/usr/share/applications/" ZELVO_APP_ID ".desktop",
          "/usr/share/metainfo/" ZELVO_APP_ID ".metainfo.xml"})
        EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(file))) << file << " is left behind";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
