#include "app/rsvp_app.h"

#include <QApplication>
#include <QTimer>

namespace {

// The program writes nothing to a console, Qt's own warnings included.
void drop_message(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(drop_message);
    QApplication app(argc, argv);
    zelvo::set_desktop_identity();
    auto *window = new zelvo::RSVPApp;
    // Closing destroys the window, and the event loop ends with it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // A file or address to open ("Open with", a launcher): once the window is on screen, so
    // that the loader's status and any failure box show over it. Qt's own options are gone.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QTimer::singleShot(0, window, [window, arguments] { window->_open_arguments(arguments); });
    return app.exec();
}
