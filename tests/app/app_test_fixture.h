#pragma once

#include "app/rsvp_app.h"
#include "persistence/prefs_store.h"
#include "recording_dialogs.h"
#include "sources/parse_job.h"
#include "tests/support/parse_helper.h"
#include "tests/support/window_peer.h"
#include "tests/support/written_file.h"
#include "text_runs.h"
#include "ui/bookmark_list.h"
#include "ui/context_view.h"
#include "ui/real_slider.h"
#include "ui/word_display.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zelvo {

/// Runs the event loop until condition holds, at most timeout_ms; whether it came to hold.
template<typename Condition> bool wait_until(Condition condition, int timeout_ms = 3000)
{
    return QTest::qWaitFor(condition, timeout_ms);
}

/// A real main window under the offscreen platform, with its preferences file in a temporary
/// home and every dialog answered by a recording fake.
class AppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config_dir().toUtf8());
        _prefs_migrated = false;
        // Documents are read by the document reader of this build.
        set_parse_worker_program(test::parse_helper());
    }

    void TearDown() override { app.reset(); }

    QString config_dir() const { return home.filePath(QStringLiteral("config")); }
    QString prefs_file() const
    {
        return config_dir() + QStringLiteral("/zelvo-reader/preferences.json");
    }

    void write_prefs(const QByteArray &json)
    {
        QDir().mkpath(config_dir() + QStringLiteral("/zelvo-reader"));
        QFile file(prefs_file());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    /// A file in the test's home with the given bytes; its path.
    QString write_file(const QString &name, QByteArrayView bytes)
    {
        return test::write_file(home, name, bytes);
    }

    /// Lets the running load, if any, run to its end (loads run on the event loop).
    void finish_load()
    {
        EXPECT_TRUE(wait_until([this] { return !RSVPAppPeer::load_running(*app); }, 20000));
    }

    Prefs read_prefs() const
    {
        QFile file(prefs_file());
        if (!file.open(QIODevice::ReadOnly))
            return Prefs::object();
        return Prefs::parse(file.readAll().toStdString());
    }

    /// Builds and shows the window, and makes it the active one.
    RSVPApp &open_window() { return open_window_answering(&dialogs); }

    /// The same, with the window's dialogs answered by answering.
    RSVPApp &open_window_answering(Dialogs *answering)
    {
        app = std::make_unique<RSVPApp>(answering);
        app->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app.get()));
        QApplication::setActiveWindow(app.get());
        app->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app.get()));
        return *app;
    }

    /// The window's widget, action or timer of that object name, as a user's tool finds it.
    template<typename T> T *child(const char *name) const
    {
        auto *found = app->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QPlainTextEdit *paste_area() const { return child<QPlainTextEdit>("text_in"); }
    RealSlider *slider(const char *name) const { return child<RealSlider>(name); }
    void click(const char *name) { button(name)->click(); }

    void prepare(const QString &text)
    {
        paste_area()->setPlainText(text);
        click("prepare_button");
    }

    QString status_text() const { return child<QLabel>("status")->text(); }
    QString word_line() const { return child<WordDisplay>("word_text")->toPlainText(); }
    QString context_line() const { return child<ContextView>("context_text")->toPlainText(); }
    bool main_window_has_focus() const { return QApplication::focusWidget() == app.get(); }

    /// Drags the position slider to the word at index, as the user seeks. A drag that ends
    /// where the slider already stands seeks nothing, so it passes another word on the way.
    void seek_to(qsizetype index)
    {
        RealSlider *position = slider("progress_scale");
        const double target = double(index + 1);
        if (position->value() == target)
            position->set_value(target == position->minimum() ? position->maximum()
                                                              : position->minimum());
        position->set_value(target);
    }

    /// How many lines of its font the context text is high, as the user sees it; -1 when no
    /// count from 1 to 40 gives its height.
    int context_lines_shown() const
    {
        const auto *context = child<ContextView>("context_text");
        ContextView measure(context->font());
        for (int lines = 1; lines <= 40; ++lines) {
            measure.set_lines(lines);
            if (measure.maximumHeight() == context->maximumHeight())
                return lines;
        }
        return -1;
    }

    QTemporaryDir home;
    RecordingDialogs dialogs;
    std::unique_ptr<RSVPApp> app;
};

/// Whether the current token's first character lies within 2.5 px of the context's middle.
inline bool centred(RSVPApp &w)
{
    const auto offset =
        w.findChild<ContextView *>(QStringLiteral("context_text"))->tag_offset_from_middle();
    return offset && std::abs(*offset) < 2.5;
}

/// "lengthy-word-1 lengthy-word-2 ...": a context span of these is many lines high.
inline QString long_numbered_words(int count)
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words << QStringLiteral("lengthy-word-%1").arg(i);
    return words.join(QLatin1Char(' '));
}

/// numbered words "w1 w2 ... wN".
inline QString numbered_words(int count)
{
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words << QStringLiteral("w%1").arg(i);
    return words.join(QLatin1Char(' '));
}

} // namespace zelvo
