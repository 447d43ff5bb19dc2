#include "app/rsvp_app.h"
#include "sources/parse_job.h"

#include <QApplication>

namespace {

// The program writes nothing to a console, Qt's own warnings included.
void drop_message(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char *argv[])
{
    // The same program reads untrusted documents in child processes of itself.
    if (const std::optional<int> worker = zelvo::run_parse_worker_if_asked(argc, argv))
        return *worker;
    qInstallMessageHandler(drop_message);
    QApplication app(argc, argv);
    auto *window = new zelvo::RSVPApp;
    // Closing destroys the window, and the event loop ends with it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return app.exec();
}
