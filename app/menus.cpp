// The menu bar and the About dialog that its Help menu and the "About…" button open.
#include "app/rsvp_app.h"

#include "ui/about_dialog.h"
#include "ui/shortcuts_dialog.h"
#include "ui/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <functional>
#include <utility>

namespace zelvo {

namespace {

QAction *add_item(QMenu *menu, const QString &text, const char *name, const QKeySequence &key = {})
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    // The items stay in the menus given to them; macOS would move "About…" and "Quit".
    action->setMenuRole(QAction::NoRole);
    action->setShortcut(key);
    return action;
}

/// An item that shows a key handled elsewhere: the window's own shortcut for the key keeps
/// the typing-focus rule, so the item's copy only acts while its menu is open.
QAction *add_item_showing(QMenu *menu, const QString &text, const char *name,
                          const QKeySequence &key)
{
    QAction *action = add_item(menu, text, name, key);
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

/// Gives the window the items of `menu` that have a key: a hidden menu bar (full screen) takes
/// its items' keys with it, the window's own do not go.
void keep_item_keys(QWidget *window, const QMenu *menu)
{
    for (QAction *item : menu->actions()) {
        if (item->menu())
            keep_item_keys(window, item->menu());
        else if (!item->shortcut().isEmpty() && item->shortcutContext() != Qt::WidgetShortcut)
            window->addAction(item);
    }
}

} // namespace

void RSVPApp::_build_menu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menu_bar"));

    _build_file_menu();

    QMenu *bookmarks = bar->addMenu(QStringLiteral("&Bookmarks"));
    bookmarks->setObjectName(QStringLiteral("bookmarks_menu"));
    connect(add_item_showing(bookmarks, QStringLiteral("Mark current word…"), "mark_action",
                             QKeySequence(Qt::Key_B)),
            &QAction::triggered, this, &RSVPApp::_bookmark_add_dialog);
    connect(add_item(bookmarks, QStringLiteral("Go to selected bookmark"), "go_action"),
            &QAction::triggered, this, &RSVPApp::_bookmark_go_selected);
    connect(add_item(bookmarks, QStringLiteral("Remove selected bookmark"), "remove_action"),
            &QAction::triggered, this, &RSVPApp::_bookmark_remove_selected);
    undo_remove_action =
        add_item_showing(bookmarks, QStringLiteral("Undo remove bookmark"), "undo_remove_action",
                         QKeySequence(Qt::ControlModifier | Qt::Key_Z));
    undo_remove_action->setEnabled(false); // until a bookmark is removed
    connect(undo_remove_action, &QAction::triggered, this, &RSVPApp::_undo_bookmark_remove);
    last_position_action =
        add_item(bookmarks, QStringLiteral("Go to last position"), "last_position_action",
                 QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_L));
    last_position_action->setEnabled(false); // until a prepared document has one
    connect(last_position_action, &QAction::triggered, this, &RSVPApp::_go_to_last_position);
    furthest_position_action =
        add_item(bookmarks, QStringLiteral("Go to furthest position"), "furthest_position_action");
    furthest_position_action->setVisible(false); // until the furthest place lies ahead
    connect(furthest_position_action, &QAction::triggered, this,
            &RSVPApp::_go_to_furthest_position);
    connect(bookmarks, &QMenu::aboutToShow, this, &RSVPApp::_update_furthest_action);
    // Another document prepared since the removal has nothing to undo.
    connect(bookmarks, &QMenu::aboutToShow, this, &RSVPApp::_update_undo_remove_action);

    _build_chapters_menu();

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("view_menu"));
    QAction *larger = add_item(view, QStringLiteral("Larger word"), "larger_word_action");
    // Ctrl+= is Ctrl++ without Shift on most keyboards.
    larger->setShortcuts({QKeySequence(Qt::ControlModifier | Qt::Key_Equal),
                          QKeySequence(Qt::ControlModifier | Qt::Key_Plus)});
    connect(larger, &QAction::triggered, this, [this] { _change_word_size(WORD_SIZE_STEP); });
    connect(add_item(view, QStringLiteral("Smaller word"), "smaller_word_action",
                     QKeySequence(Qt::ControlModifier | Qt::Key_Minus)),
            &QAction::triggered, this, [this] { _change_word_size(-WORD_SIZE_STEP); });
    connect(add_item(view, QStringLiteral("Normal word size"), "normal_word_action",
                     QKeySequence(Qt::ControlModifier | Qt::Key_0)),
            &QAction::triggered, this, [this] { _change_word_size(0); });
    view->addSeparator();
    QMenu *themes = view->addMenu(QStringLiteral("&Theme"));
    themes->setObjectName(QStringLiteral("theme_menu"));
    auto *theme_group = new QActionGroup(themes);
    for (const auto &choice : {std::pair{ThemeName::System, "System"},
                               {ThemeName::Light, "Light"},
                               {ThemeName::Dark, "Dark"},
                               {ThemeName::Sepia, "Sepia"}}) {
        const ThemeName theme = choice.first;
        const char *label = choice.second;
        QAction *item = add_item(themes, QLatin1String(label),
                                 ("theme_" + theme_key(theme) + "_action").toLatin1().constData());
        item->setCheckable(true);
        item->setData(theme_key(theme));
        item->setChecked(theme == _theme);
        theme_group->addAction(item);
        _theme_actions.append(item);
        connect(item, &QAction::triggered, this, [this, theme] { _set_theme(theme); });
    }
    QAction *context = add_item(view, QStringLiteral("Context panel"), "context_panel_action");
    context->setCheckable(true);
    // The panel's own triangle switches it too: the tick is set as the menu opens.
    connect(view, &QMenu::aboutToShow, context,
            [this, context] { context->setChecked(_context_panel_open); });
    connect(context, &QAction::triggered, this, [this] { _toggle_context_panel(); });
    full_screen_action = add_item(view, QStringLiteral("Full Screen"), "full_screen_action",
                                  QKeySequence(Qt::Key_F11));
    full_screen_action->setCheckable(true);
    connect(full_screen_action, &QAction::triggered, this, [this] { _toggle_full_screen(); });

    _build_reading_menu();

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("help_menu"));
    connect(add_item(help, QStringLiteral("Keyboard Shortcuts"), "keyboard_shortcuts_action",
                     QKeySequence(Qt::Key_F1)),
            &QAction::triggered, this, &RSVPApp::_show_keyboard_shortcuts);
    connect(add_item(help, QStringLiteral("About Zelvo-Reader"), "about_action"),
            &QAction::triggered, this, &RSVPApp::_show_about);

    for (const QAction *menu : bar->actions())
        if (menu->menu())
            keep_item_keys(this, menu->menu());
}

void RSVPApp::_build_file_menu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("file_menu"));
    // The Ctrl keys act wherever the focus is, the paste area and the URL field included.
    continue_action = add_item(file, QStringLiteral("Continue Reading"), "continue_action",
                               QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_O));
    connect(continue_action, &QAction::triggered, this, &RSVPApp::_continue_reading);
    // A file removed meanwhile shows as gone when the menu opens.
    connect(file, &QMenu::aboutToShow, this, &RSVPApp::_update_continue_reading);
    connect(add_item(file, QStringLiteral("Open…"), "open_action",
                     QKeySequence(Qt::ControlModifier | Qt::Key_O)),
            &QAction::triggered, this, &RSVPApp::_open_file);
    connect(add_item(file, QStringLiteral("Open PDF…"), "open_pdf_action"), &QAction::triggered,
            this, &RSVPApp::_load_pdf);
    connect(add_item(file, QStringLiteral("Open Text…"), "open_text_action"), &QAction::triggered,
            this, &RSVPApp::_load_text_file);
    connect(add_item(file, QStringLiteral("Load URL…"), "load_url_action",
                     QKeySequence(Qt::ControlModifier | Qt::Key_L)),
            &QAction::triggered, this, &RSVPApp::_focus_url_field);
    recent_menu = file->addMenu(QStringLiteral("Open Recent"));
    recent_menu->setObjectName(QStringLiteral("recent_menu"));
    // Rebuilt whenever it opens, so that a file removed meanwhile shows as missing.
    connect(recent_menu, &QMenu::aboutToShow, this, &RSVPApp::_rebuild_recent_menu);
    _rebuild_recent_menu();
    file->addSeparator();
    // Off by default: the loaders' text as they give it. A change holds from the next load.
    clean_up_action = add_item(file, QStringLiteral("Clean Up Text"), "clean_up_action");
    clean_up_action->setCheckable(true);
    // The menus are built after the options are restored: the tick shows the stored choice.
    clean_up_action->setChecked(_saved_settings.clean_up_text);
    connect(clean_up_action, &QAction::toggled, this, &RSVPApp::_on_reading_settings_changed);
    file->addSeparator();
    connect(add_item(file, QStringLiteral("Quit"), "quit_action",
                     QKeySequence(Qt::ControlModifier | Qt::Key_Q)),
            &QAction::triggered, this, &RSVPApp::_quit);
}

void RSVPApp::_show_keyboard_shortcuts()
{
    // Found by name: the dialogs have no meta-object of their own, so a cast would take an
    // About dialog for it.
    if (auto *open = findChild<QDialog *>(QStringLiteral("keyboard_shortcuts_dialog"),
                                          Qt::FindDirectChildrenOnly)) {
        open->raise();
        open->activateWindow();
        return;
    }
    // Listed from what the window has: its shortcuts (each one's whatsThis says what it does)
    // and the menu items with a key of their own. Keys that do the same share a line.
    QList<ShortcutRow> rows;
    const auto add = [&rows](const QKeySequence &key, const QString &action) {
        const QString text = key.toString(QKeySequence::NativeText);
        for (ShortcutRow &row : rows)
            if (row.action == action) {
                row.keys += QStringLiteral(", ") + text;
                return;
            }
        rows.append({text, action});
    };
    for (const QShortcut *shortcut : findChildren<QShortcut *>(Qt::FindDirectChildrenOnly))
        add(shortcut->key(), shortcut->whatsThis());
    std::function<void(const QMenu *)> add_menu = [&](const QMenu *menu) {
        for (const QAction *item : menu->actions()) {
            if (item->menu())
                add_menu(item->menu());
            // An item that only shows a key has the window's shortcut above.
            else if (!item->shortcut().isEmpty() && item->shortcutContext() != Qt::WidgetShortcut)
                for (const QKeySequence &key : item->shortcuts())
                    add(key, QString(item->text()).remove(QLatin1Char('&')));
        }
    };
    for (const QAction *menu : menuBar()->actions())
        if (menu->menu())
            add_menu(menu->menu());
    // Keys that belong to a place rather than to the window.
    rows.append({QStringLiteral("Up, Down, Page Up, Page Down"),
                 QStringLiteral("In the bookmark list: move the selection")});
    rows.append({QStringLiteral("Alt+F, Alt+B, Alt+C, Alt+V, Alt+R, Alt+H"),
                 QStringLiteral("Open a menu")});
    rows.append({QStringLiteral("Tab"), QStringLiteral("Next field or button (Space presses it)")});
    rows.append({QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText),
                 QStringLiteral("Cancel a running load")});
    auto *dialog = new ShortcutsDialog(rows, this);
    dialog->show();
}

void RSVPApp::_show_about()
{
    auto *dialog = new AboutDialog(_about_picture_path, this);
    dialog->place_over(*this);
    dialog->show();
    dialog->force_focus_soon();
}

} // namespace zelvo
