// The recent sources of the File menu: web addresses and files loaded before, each with the
// fingerprint of the text it gave, so that reopening one can go on where the reader stopped.
#include "app/rsvp_app.h"

#include "core/reading_session.h"
#include "persistence/prefs_store.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

namespace zelvo {

namespace {

/// A path or address as a menu shows it: "&" would otherwise underline the next letter.
QString menu_text(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

bool file_exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

void RSVPApp::_rebuild_recent_menu()
{
    if (!recent_menu)
        return;
    recent_menu->clear();
    const std::vector<RecentSource> sources = recent_sources_from(*_prefs_writer->read());
    if (sources.empty()) {
        QAction *none = recent_menu->addAction(QStringLiteral("No recent documents"));
        none->setObjectName(QStringLiteral("recent_none_action"));
        none->setEnabled(false);
        return;
    }
    for (const RecentSource &source : sources) {
        const QString where = QString::fromStdString(source.source);
        QAction *item = nullptr;
        if (source.kind == SourceKind::url) {
            item = recent_menu->addAction(menu_text(where));
        } else if (file_exists(where)) {
            item = recent_menu->addAction(menu_text(QDir::toNativeSeparators(where)));
        } else {
            item = recent_menu->addAction(menu_text(QDir::toNativeSeparators(where)) +
                                          QStringLiteral(" (not found)"));
            item->setEnabled(false);
        }
        item->setObjectName(QStringLiteral("recent_source_action"));
        item->setMenuRole(QAction::NoRole);
        item->setToolTip(where);
        connect(item, &QAction::triggered, this, [this, source] { _open_recent(source); });
    }
}

void RSVPApp::_open_recent(const RecentSource &source)
{
    _reopening = source;
    const QString where = QString::fromStdString(source.source);
    switch (source.kind) {
    case SourceKind::url:
        _load_url_from(where);
        break;
    case SourceKind::pdf:
        _load_pdf_path(where);
        break;
    case SourceKind::text:
        _load_text_path(where);
        break;
    }
}

void RSVPApp::_remember_source(SourceKind kind, const QString &source)
{
    const std::string where = kind == SourceKind::url
                                  ? source.toStdString()
                                  : QFileInfo(source).absoluteFilePath().toStdString();
    const std::string fingerprint = _reading->doc_fp().toStdString();
    std::optional<RecentSource> reopened;
    if (_reopening && _reopening->kind == kind && _reopening->source == where)
        reopened = _reopening;
    _reopening.reset();
    // Made to the file's content at the save, so that the sources another window opened
    // meanwhile stay; the menu follows once it is written.
    _save_prefs(
        [opened = RecentSource{kind, where, fingerprint}](Prefs &prefs) {
            set_prefs_keys(prefs, Prefs{{"recent_sources", recent_sources_with(prefs, opened)}});
        },
        QString(), [this] { _rebuild_recent_menu(); });

    if (!reopened || _reading->empty() || reopened->fingerprint.empty())
        return;
    if (reopened->fingerprint != fingerprint) {
        _set_status(
            QStringLiteral("The document has changed since it was last read. Starting at word 1."));
        return;
    }
    _go_to_last_position();
}

} // namespace zelvo
