#pragma once

#include "app_test_fixture.h"

#include <functional>

namespace zelvo {

/// The recording fake with a hook that runs whenever a dialog opens, before it is answered:
/// it sees the window as the user would while the dialog is up.
class HookedDialogs : public RecordingDialogs
{
public:
    std::function<void(const QString &kind)> on_open;

    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        opened(QStringLiteral("information"));
        RecordingDialogs::information(parent, title, text);
    }
    void error(QWidget *parent, const QString &title, const QString &text) override
    {
        opened(QStringLiteral("error"));
        RecordingDialogs::error(parent, title, text);
    }
    std::optional<QString> open_file(QWidget *parent, const QString &title,
                                     const QStringList &filters) override
    {
        opened(QStringLiteral("open_file"));
        return RecordingDialogs::open_file(parent, title, filters);
    }
    std::optional<QString> text_prompt(QWidget *parent, const QString &title, const QString &label,
                                       const QString &initial) override
    {
        opened(QStringLiteral("text_prompt"));
        return RecordingDialogs::text_prompt(parent, title, label, initial);
    }

private:
    void opened(const QString &kind)
    {
        if (on_open)
            on_open(kind);
    }
};

/// AppTest whose window answers its dialogs through HookedDialogs, recorded in hooked.shown.
class HookedAppTest : public AppTest
{
protected:
    RSVPApp &open_hooked_window() { return open_window_answering(&hooked); }

    HookedDialogs hooked;
};

/// Records the text a label showed each time it was painted.
class PaintedTexts : public QObject
{
public:
    explicit PaintedTexts(QLabel *label) : m_label(label) { label->installEventFilter(this); }
    ~PaintedTexts() override
    {
        if (m_label)
            m_label->removeEventFilter(this);
    }

    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint)
            texts << m_label->text();
        return false;
    }

private:
    QPointer<QLabel> m_label;
};

} // namespace zelvo
