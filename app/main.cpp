#include "app/command_line.h"
#include "app/rsvp_app.h"

#include <QApplication>
#include <QTimer>

namespace {

// The window writes nothing to a console, Qt's own warnings included; the command line writes
// only its answer.
void drop_message(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(drop_message);
    // A word list, help or version for a shell: no window, no display.
    if (const std::optional<int> done = zelvo::run_command_line_if_asked(argc, argv))
        return *done;
    QApplication app(argc, argv);
    zelvo::set_desktop_identity();
    auto *window = new zelvo::RSVPApp;
    // Closing destroys the window, and the event loop ends with it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // A file or address to open ("Open with", a launcher): once the window is on screen, so
    // that the loader's status and any failure box show over it. Qt's own options are gone.
    const QStringList arguments = zelvo::window_arguments(QCoreApplication::arguments().mid(1));
    QTimer::singleShot(0, window, [window, arguments] { window->_open_arguments(arguments); });
    return app.exec();
}
