// The bookmark commands of the main window: mark the current word, go to a bookmark, remove
// one, and write the document's list back to the preferences file.
#include "app/rsvp_app.h"

#include "core/reading_session.h"
#include "persistence/bookmarks.h"
#include "persistence/prefs_store.h"
#include "ui/bookmark_list.h"
#include "ui/dialogs.h"

#include <QAction>

#include <algorithm>

namespace zelvo {

namespace {

const QString BOOKMARKS_TITLE = QStringLiteral("Bookmarks");

} // namespace

std::optional<std::size_t> RSVPApp::_selected_bookmark_row() const
{
    const QModelIndexList selected = bookmark_listbox->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return std::size_t(selected.front().row());
}

void RSVPApp::_save_doc_bookmarks(
    const std::function<void(Prefs &, const std::string &doc_fp, long long words)> &change,
    const QString &done)
{
    if (_reading->doc_fp().isEmpty()) {
        _set_status(done);
        return;
    }
    // Only this change is made to what the file holds when it is saved: another window may
    // have changed the same document's bookmarks meanwhile.
    _save_prefs([change, doc_fp = _reading->doc_fp().toStdString(),
                 words = static_cast<long long>(_reading->words().size())](
                    Prefs &prefs) { change(prefs, doc_fp, words); },
                done);
}

void RSVPApp::_bookmark_add_dialog()
{
    if (_reading->empty()) {
        _dialogs->information(this, BOOKMARKS_TITLE,
                              QStringLiteral("Prepare text first so there is a reading position."));
        return;
    }
    // Taken before the prompt opens: playback goes on behind it and may move the index.
    const long long index = _reading->index();
    const QString initial = QString::fromStdString(default_bookmark_label(index));
    const std::optional<QString> answer = _dialogs->text_prompt(
        this, QStringLiteral("Bookmark"),
        QStringLiteral("Label this spot (saved for this document):"), initial);
    if (!answer)
        return;
    Bookmark bookmark{index, bookmark_label_or_default(answer->toStdString(), index)};
    const QString label = QString::fromStdString(bookmark.label);
    insert_bookmark(_bookmarks, bookmark);
    _refresh_bookmark_list();
    _save_doc_bookmarks(
        [bookmark](Prefs &prefs, const std::string &doc_fp, long long words) {
            add_doc_bookmark(prefs, doc_fp, words, bookmark);
        },
        QStringLiteral("Bookmark added: %1").arg(label));
}

void RSVPApp::_bookmark_go_selected()
{
    if (_reading->empty()) {
        _dialogs->information(this, BOOKMARKS_TITLE, QStringLiteral("Prepare text first."));
        return;
    }
    const std::optional<std::size_t> row = _selected_bookmark_row();
    if (!row || *row >= _bookmarks.size()) {
        _dialogs->information(this, BOOKMARKS_TITLE,
                              QStringLiteral("Select a bookmark in the list (or double-click)."));
        return;
    }
    const Bookmark &bookmark = _bookmarks[*row];
    _reading->_move_to(qsizetype(std::max(0LL, bookmark.index)));
    _set_status(QStringLiteral("Bookmark: %1").arg(QString::fromStdString(bookmark.label)));
}

void RSVPApp::_on_bookmark_double_click(const QModelIndex &row)
{
    Q_UNUSED(row); // the first click of the double-click has selected it already
    _bookmark_go_selected();
}

void RSVPApp::_bookmark_remove_selected()
{
    const std::optional<std::size_t> row = _selected_bookmark_row();
    if (!row || *row >= _bookmarks.size()) {
        _dialogs->information(this, BOOKMARKS_TITLE,
                              QStringLiteral("Select a bookmark to remove."));
        return;
    }
    const Bookmark removed = _bookmarks[*row];
    const QString label = QString::fromStdString(removed.label);
    _bookmarks.erase(_bookmarks.begin() + std::ptrdiff_t(*row));
    _removed_bookmark = removed;
    _removed_bookmark_doc_fp = _reading->doc_fp();
    _update_undo_remove_action();
    _refresh_bookmark_list();
    _save_doc_bookmarks(
        [removed](Prefs &prefs, const std::string &doc_fp, long long words) {
            remove_doc_bookmark(prefs, doc_fp, words, removed);
        },
        QStringLiteral("Removed bookmark: %1").arg(label));
}

void RSVPApp::_undo_bookmark_remove()
{
    // Only into the document it came from: another document's list has no place for it.
    if (!_removed_bookmark || _removed_bookmark_doc_fp != _reading->doc_fp())
        return;
    const Bookmark bookmark = *_removed_bookmark;
    _removed_bookmark.reset();
    _update_undo_remove_action();
    insert_bookmark(_bookmarks, bookmark);
    _refresh_bookmark_list();
    _save_doc_bookmarks(
        [bookmark](Prefs &prefs, const std::string &doc_fp, long long words) {
            add_doc_bookmark(prefs, doc_fp, words, bookmark);
        },
        QStringLiteral("Bookmark restored: %1").arg(QString::fromStdString(bookmark.label)));
}

void RSVPApp::_update_undo_remove_action()
{
    if (undo_remove_action)
        undo_remove_action->setEnabled(_removed_bookmark &&
                                       _removed_bookmark_doc_fp == _reading->doc_fp());
}

} // namespace zelvo
