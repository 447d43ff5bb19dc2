// Moving through a long text by its own landmarks: a book's chapters (the Chapters menu and
// Ctrl+Page Down / Ctrl+Page Up) and "Go to" (Ctrl+G) a word, a percentage or a PDF's page.
#include "app/rsvp_app.h"

#include "core/reading_session.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace zelvo {

namespace {

QAction *add_action(QMenu *menu, const QString &text, const char *name, const QKeySequence &key)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setMenuRole(QAction::NoRole);
    action->setShortcut(key);
    return action;
}

/// A title as a menu shows it: "&" would otherwise underline the next letter.
QString menu_text(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

} // namespace

void RSVPApp::_build_chapters_menu()
{
    chapters_menu = menuBar()->addMenu(QStringLiteral("&Chapters"));
    chapters_menu->setObjectName(QStringLiteral("chapters_menu"));
    // The Ctrl keys act wherever the focus is, as the File menu's do.
    connect(add_action(chapters_menu, QStringLiteral("Go to…"), "go_to_action",
                       QKeySequence(Qt::ControlModifier | Qt::Key_G)),
            &QAction::triggered, this, &RSVPApp::_go_to_dialog);
    connect(add_action(chapters_menu, QStringLiteral("Next chapter"), "next_chapter_action",
                       QKeySequence(Qt::ControlModifier | Qt::Key_PageDown)),
            &QAction::triggered, this, &RSVPApp::_next_chapter);
    connect(add_action(chapters_menu, QStringLiteral("Previous chapter"), "previous_chapter_action",
                       QKeySequence(Qt::ControlModifier | Qt::Key_PageUp)),
            &QAction::triggered, this, &RSVPApp::_previous_chapter);
    chapters_menu->addSeparator()->setObjectName(QStringLiteral("chapters_separator"));
    connect(chapters_menu, &QMenu::aboutToShow, this, &RSVPApp::_rebuild_chapters_menu);
    _rebuild_chapters_menu();
}

void RSVPApp::_rebuild_chapters_menu()
{
    // The list below the separator is made anew each time the menu opens.
    bool below = false;
    for (QAction *action : chapters_menu->actions()) {
        if (below) {
            chapters_menu->removeAction(action);
            delete action;
        }
        below = below || action->objectName() == QLatin1String("chapters_separator");
    }
    const std::vector<Chapter> &chapters = _current_chapters();
    if (chapters.empty()) {
        QAction *none = chapters_menu->addAction(QStringLiteral("No chapters"));
        none->setObjectName(QStringLiteral("chapters_none_action"));
        none->setEnabled(false);
        return;
    }
    const qsizetype current = chapter_at(chapters, _reading->index());
    for (qsizetype i = 0; i < qsizetype(chapters.size()); ++i) {
        const Chapter &chapter = chapters[std::size_t(i)];
        // Indented by level, as the book's table of contents nests them.
        QAction *item = chapters_menu->addAction(QString(4 * (chapter.level - 1), u' ') +
                                                 menu_text(chapter.title));
        item->setObjectName(QStringLiteral("chapter_action"));
        item->setMenuRole(QAction::NoRole);
        item->setCheckable(true);
        item->setChecked(i == current);
        connect(item, &QAction::triggered, this,
                [this, first = chapter.first_word] { _seek_to_index(first); });
    }
}

const std::vector<Chapter> &RSVPApp::_current_chapters() const
{
    static const std::vector<Chapter> none;
    return !_reading->empty() && _reading->doc_fp() == _marks_doc_fp ? _chapters : none;
}

const std::vector<qsizetype> &RSVPApp::_current_page_first_words() const
{
    static const std::vector<qsizetype> none;
    return !_reading->empty() && _reading->doc_fp() == _marks_doc_fp ? _page_first_words : none;
}

void RSVPApp::_next_chapter()
{
    const std::vector<Chapter> &chapters = _current_chapters();
    const qsizetype index = _reading->index();
    for (const Chapter &chapter : chapters)
        if (chapter.first_word > index)
            return _seek_to_index(chapter.first_word);
}

void RSVPApp::_previous_chapter()
{
    // As a player's "previous": to the start of this chapter, or from its first word to the
    // one before.
    const std::vector<Chapter> &chapters = _current_chapters();
    const qsizetype index = _reading->index();
    for (auto chapter = chapters.rbegin(); chapter != chapters.rend(); ++chapter)
        if (chapter->first_word < index)
            return _seek_to_index(chapter->first_word);
}

void RSVPApp::_go_to_dialog()
{
    if (_reading->empty()) {
        _set_status(QStringLiteral("Nothing to go to: prepare a text first."));
        return;
    }
    const bool pages = !_current_page_first_words().empty();
    const QString label = pages ? QStringLiteral("Word number, percentage (40%) or page (p. 120):")
                                : QStringLiteral("Word number or percentage (40%):");
    const std::optional<QString> answer =
        _dialogs->text_prompt(this, QStringLiteral("Go to"), label, QString());
    if (!answer || answer->trimmed().isEmpty())
        return;
    QString error;
    const std::optional<qsizetype> target =
        go_to_target(*answer, _reading->words().size(), _current_page_first_words(), error);
    if (!target) {
        _dialogs->error(this, QStringLiteral("Go to"), error);
        return;
    }
    _seek_to_index(*target);
}

} // namespace zelvo
