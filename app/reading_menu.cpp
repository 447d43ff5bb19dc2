// The Reading menu: the reading options that change what is shown and how it is paced, each
// off by default and remembered with the other reading settings.
#include "app/rsvp_app.h"

#include "core/reading_session.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

#include <array>
#include <functional>

namespace zelvo {

namespace {

// Builds a menu of checkable items, each of which edits one field of the session's ReadingOptions
// through a single method that compares, applies and saves. The session holds the state and the
// items only mirror it, when the menu is built and each time it opens. The reading session must
// therefore exist before the menu is built.
QAction *add_option(QMenu *menu, const QString &text, const char *name)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    // On macOS Qt may otherwise move an item into the application menu because of its text.
    action->setMenuRole(QAction::NoRole);
    action->setCheckable(true);
    return action;
}

} // namespace

void RSVPApp::_build_reading_menu()
{
    QMenu *reading = menuBar()->addMenu(QStringLiteral("&Reading"));
    reading->setObjectName(QStringLiteral("reading_menu"));
    QAction *long_words =
        add_option(reading, QStringLiteral("Time for long words"), "long_word_time_action");
    connect(long_words, &QAction::toggled, this, [this](bool on) {
        _change_reading_options([on](ReadingOptions &options) { options.long_word_time = on; });
    });
    QAction *paragraphs =
        add_option(reading, QStringLiteral("Pause at paragraph ends"), "paragraph_pause_action");
    connect(paragraphs, &QAction::toggled, this, [this](bool on) {
        _change_reading_options([on](ReadingOptions &options) { options.paragraph_pause = on; });
    });

    QMenu *chunks = reading->addMenu(QStringLiteral("Words at once"));
    chunks->setObjectName(QStringLiteral("words_at_once_menu"));
    auto *sizes = new QActionGroup(chunks);
    sizes->setExclusive(true);
    std::array<QAction *, WORDS_AT_ONCE_MAX> size_actions{};
    for (int n = 1; n <= WORDS_AT_ONCE_MAX; ++n) {
        const QByteArray name = "words_at_once_" + QByteArray::number(n) + "_action";
        QAction *size = add_option(chunks, QString::number(n), name.constData());
        sizes->addAction(size);
        size_actions[std::size_t(n - 1)] = size;
        // Unlike toggled, triggered is not emitted by setChecked, nor by the item that the
        // exclusive group unchecks, so one choice makes one call.
        connect(size, &QAction::triggered, this, [this, n] {
            _change_reading_options([n](ReadingOptions &options) { options.words_at_once = n; });
        });
    }

    QAction *step_back =
        add_option(reading, QStringLiteral("Step back on resume"), "step_back_action");
    connect(step_back, &QAction::toggled, this, [this](bool on) {
        _change_reading_options([on](ReadingOptions &options) { options.step_back = on; });
    });

    // The ticks show the session's options; set before the first change is connected to
    // anything that saves, and again whenever the menu opens.
    const auto show_options = [this, long_words, paragraphs, step_back, size_actions] {
        const ReadingOptions &options = _reading->options();
        // setChecked emits toggled, which would send the session's own values back through
        // _change_reading_options.
        const QSignalBlocker quiet_long(long_words);
        const QSignalBlocker quiet_paragraphs(paragraphs);
        const QSignalBlocker quiet_step(step_back);
        long_words->setChecked(options.long_word_time);
        paragraphs->setChecked(options.paragraph_pause);
        step_back->setChecked(options.step_back);
        // Needs words_at_once within 1 to WORDS_AT_ONCE_MAX: 3 ticks the item at index 2, and the
        // group unticks the one before.
        size_actions[std::size_t(options.words_at_once - 1)]->setChecked(true);
    };
    show_options();
    connect(reading, &QMenu::aboutToShow, this, show_options);
}

void RSVPApp::_change_reading_options(const std::function<void(ReadingOptions &)> &change)
{
    // The change is made to a copy, so it can be compared with what the session still holds.
    // Picking the size already in use ends at that comparison, with nothing set or saved.
    ReadingOptions options = _reading->options();
    change(options);
    if (options == _reading->options())
        return;
    _reading->set_options(options);
    // Comes after set_options because the readout takes its part count and times from the session.
    _update_progress_label();
    _on_reading_settings_changed();
}

} // namespace zelvo
