#include "app/rsvp_app.h"

#include <QApplication>

namespace {

// The program writes nothing to a console, Qt's own warnings included.
void drop_message(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(drop_message);
    QApplication app(argc, argv);
    auto *window = new zelvo::RSVPApp;
    // Closing destroys the window, and the event loop ends with it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return app.exec();
}
