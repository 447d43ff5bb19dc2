// Takes the README's screenshot: the real main window with a text playing, grabbed from the
// display it runs on (docs/make_screenshot.sh gives it a private Xvfb server).
// Usage: take_screenshot OUTPUT.png
#include "app/rsvp_app.h"
#include "ui/word_display.h"

#include <QApplication>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

const QString SAMPLE = QStringLiteral(
    "Speed reading with Rapid Serial Visual Presentation puts every word at the same place on "
    "the screen. Your eyes rest on one spot while the text comes to them, so there is no travel "
    "along a line and no jump back to the start of the next one. The red pivot letter marks "
    "where the eye recognises a word fastest. Start slowly, then raise the speed a little at a "
    "time until reading feels comfortable.");

// The word on show in the picture: far enough in for the context panel to show its neighbours.
const QString SHOWN_WORD = QStringLiteral("travel");

constexpr int GIVE_UP_MS = 60000;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    // A fresh home: no saved geometry or panel state of the user's own shows in the picture,
    // and the window's closing writes nowhere that matters.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    const QString output = QString::fromLocal8Bit(argv[1]);

    // As in the program: closing destroys the window.
    auto *window = new zelvo::RSVPApp;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // At the size of a first start: as tall as the panels, down to the credits row.
    window->show();
    window->findChild<QPlainTextEdit *>(QStringLiteral("text_in"))->setPlainText(SAMPLE);
    window->findChild<QPushButton *>(QStringLiteral("prepare_button"))->click();
    window->findChild<QPushButton *>(QStringLiteral("play_button"))->click();
    const auto *display = window->findChild<zelvo::WordDisplay *>(QStringLiteral("word_text"));

    int status = 1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (display->word() != SHOWN_WORD)
            return;
        watch.stop();
        // The word is set but may not be painted yet: paint it now, before the grab.
        window->repaint();
        const QPixmap shot = window->screen()->grabWindow(window->winId());
        status = shot.save(output, "PNG") ? 0 : 1;
        if (status != 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        window->close();
        app.quit();
    });
    watch.start(5);
    QTimer::singleShot(GIVE_UP_MS, &app, [&] {
        std::fprintf(stderr, "the word \"%s\" never showed\n", qPrintable(SHOWN_WORD));
        window->close();
        app.quit();
    });
    app.exec();
    return status;
}
