// The recent sources of the File menu: web addresses and files loaded before, each with the
// fingerprint of the text it gave; and Continue Reading, which opens the most recent one.
#include "app/rsvp_app.h"

#include "core/progress.h"
#include "core/reading_session.h"
#include "persistence/prefs_store.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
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

bool still_there(const RecentSource &source)
{
    // A web address can only be known to be gone by fetching it.
    return source.kind == SourceKind::url || file_exists(QString::fromStdString(source.source));
}

/// How much of the source's text was read at its stored place, when that is known.
std::optional<int> percent_read(const Prefs &prefs, const RecentSource &source)
{
    const auto all = prefs.find("doc_positions");
    if (source.fingerprint.empty() || all == prefs.end() || !all->is_object())
        return std::nullopt;
    const auto entry = all->find(source.fingerprint);
    if (entry == all->end() || !entry->is_object() || !entry->contains("word_count"))
        return std::nullopt;
    const std::optional<long long> words = json_whole_number((*entry)["word_count"]);
    const std::optional<long long> index =
        words ? doc_position_for(prefs, source.fingerprint, *words) : std::nullopt;
    if (!index)
        return std::nullopt;
    return progress_percent(qsizetype(*index + 1), qsizetype(*words));
}

} // namespace

void RSVPApp::_rebuild_recent_menu()
{
    if (!recent_menu)
        return;
    recent_menu->clear();
    _update_continue_reading();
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
        // A book is known by its title; its file is named on hover.
        const QString title = QString::fromStdString(source.title);
        if (source.kind == SourceKind::url) {
            item = recent_menu->addAction(menu_text(where));
        } else if (file_exists(where)) {
            item = recent_menu->addAction(
                menu_text(title.isEmpty() ? QDir::toNativeSeparators(where) : title));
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
    case SourceKind::epub:
        _load_epub_path(where);
        break;
    }
}

void RSVPApp::_continue_reading()
{
    if (_load_running())
        return;
    const std::vector<RecentSource> sources = recent_sources_from(*_prefs_writer->read());
    if (!sources.empty())
        _open_recent(sources.front());
}

void RSVPApp::_update_continue_reading()
{
    const std::shared_ptr<const Prefs> prefs = _prefs_writer->read();
    const std::vector<RecentSource> sources = recent_sources_from(*prefs);
    const bool there = !sources.empty() && still_there(sources.front());
    if (continue_action)
        continue_action->setEnabled(there);
    if (!continue_hint)
        return;
    // Only on the empty display of a start: nothing is loaded until the user asks.
    if (!there || !_reading->doc_fp().isEmpty()) {
        continue_hint->hide();
        return;
    }
    const RecentSource &latest = sources.front();
    const QString where = QString::fromStdString(latest.source);
    QString name = latest.kind == SourceKind::url ? where : QFileInfo(where).fileName();
    if (!latest.title.empty())
        name = QString::fromStdString(latest.title);
    if (const std::optional<int> percent = percent_read(*prefs, latest))
        name += QStringLiteral(" · %1%").arg(*percent);
    continue_hint->setText(name + QStringLiteral("\nPress Ctrl+Shift+O to continue"));
    continue_hint->show();
}

void RSVPApp::_remember_source(SourceKind kind, const QString &source, const QString &title)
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
        [opened = RecentSource{kind, where, fingerprint, title.toStdString()}](Prefs &prefs) {
            set_prefs_keys(prefs, Prefs{{"recent_sources", recent_sources_with(prefs, opened)}});
        },
        QString(), [this] { _rebuild_recent_menu(); });

    // The same text went on at its place with the Prepare, as every text does.
    if (reopened && !_reading->empty() && !reopened->fingerprint.empty() &&
        reopened->fingerprint != fingerprint)
        _set_status(
            QStringLiteral("The document has changed since it was last read. Starting at word 1."));
}

} // namespace zelvo
