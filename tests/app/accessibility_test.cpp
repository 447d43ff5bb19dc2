/*
 * Checks what assistive tools learn about the real window through Qt's accessibility interfaces:
 * names, descriptions, roles, states and actions. controls gathers the widgets a user operates,
 * and accessible gives the interface of one object. Each test opens its own window first, because
 * the fixture looks widgets up in that window.
 */
#include "app_test_fixture.h"

#include "ui/disclosure_label.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTextEdit>

#include <vector>

namespace zelvo {
namespace {

// An ASSERT cannot be used in a function that returns a value, so a missing interface is recorded
// as a failure and null still goes back to the caller.
QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr) << object->objectName().toStdString();
    return iface;
}

// Everything in the window that the user operates: buttons, the check box, sliders (not the
// scroll bars that belong to a list or text area), text fields, the list and the triangles.
std::vector<QWidget *> controls(RSVPApp &w)
{
    std::vector<QWidget *> out;
    for (QWidget *widget : w.findChildren<QWidget *>()) {
        // A check box is a QAbstractButton, and the list and text areas are scroll areas, so these
        // casts take them in without naming them.
        const bool control =
            qobject_cast<QAbstractButton *>(widget) ||
            (qobject_cast<QAbstractSlider *>(widget) && !qobject_cast<QScrollBar *>(widget)) ||
            qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractScrollArea *>(widget) ||
            qobject_cast<DisclosureLabel *>(widget);
        // Qt's own helpers ("qt_menubar_ext_button" and the like) are Qt's to name.
        const bool qt_internal = widget->objectName().startsWith(QStringLiteral("qt_"));
        // word_text is left out because its name is the current word, which is empty until a text
        // is prepared. A test of its own covers it further down.
        if (control && !qt_internal && widget->objectName() != QStringLiteral("word_text"))
            out.push_back(widget);
    }
    return out;
}

TEST_F(AppTest, EveryControl_HasAnAccessibleName)
{
    RSVPApp &w = open_window();
    // The lower bound below matters: if the search found nothing, the loop would check no widget
    // and the test would pass.
    const std::vector<QWidget *> all = controls(w);
    // Six source and bookmark buttons, six playback buttons and About, the check box, four
    // sliders, the paste area, the URL field, the context text, the list and two triangles.
    EXPECT_GE(all.size(), 24u);
    for (QWidget *widget : all) {
        QAccessibleInterface *iface = accessible(widget);
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}

TEST_F(AppTest, EveryControlOfTheAboutDialog_HasAnAccessibleName)
{
    RSVPApp &w = open_window();
    click("about_button");
    auto *dialog = w.findChild<QDialog *>(QStringLiteral("about_dialog"));
    ASSERT_NE(dialog, nullptr);
    // Counts the widgets really checked, so a dialog without buttons or text cannot pass
    // unnoticed.
    int named = 0;
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        if (!qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QTextEdit *>(widget))
            continue;
        QAccessibleInterface *iface = accessible(widget);
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty())
            << widget->objectName().toStdString();
        ++named;
    }
    EXPECT_GE(named, 2) << "the OK button and the About text";
    dialog->close();
}

TEST_F(AppTest, ControlsWhoseTextSaysLittle_AreDescribed)
{
    open_window();
    std::vector<QWidget *> described;
    for (const char *name :
         {"long_number_var", "back_button", "forward_button", "restart_button", "prepare_button",
          "mark_button", "source_disclosure", "context_disclosure"})
        described.push_back(child<QWidget>(name));
    // slider gives the RealSlider around the control; the description is asked of the widget
    // inside it.
    for (const char *name :
         {"wpm_scale", "long_number_scale", "progress_scale", "context_lines_scale"})
        described.push_back(slider(name)->slider());
    for (QWidget *widget : described) {
        QAccessibleInterface *iface = accessible(widget);
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(iface->text(QAccessible::Description).isEmpty())
            << widget->objectName().toStdString();
    }
    EXPECT_EQ(accessible(child<QCheckBox>("long_number_var"))->text(QAccessible::Name),
              "Longer pause for numbers over 1000");
    EXPECT_EQ(accessible(button("go_button"))->text(QAccessible::Name), "Go to selected bookmark");
}

TEST_F(AppTest, WordDisplay_ExposesTheWordWithoutItsPadding)
{
    open_window();
    QAccessibleInterface *iface = accessible(child<WordDisplay>("word_text"));
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    // Before a text is prepared there is no word to name, yet the description must already be
    // there.
    EXPECT_TRUE(iface->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(iface->text(QAccessible::Description).isEmpty());
    // The padded area text must not reach a screen reader by another road.
    EXPECT_EQ(iface->textInterface(), nullptr);

    prepare(QStringLiteral("Reading quickly, word by word."));
    EXPECT_TRUE(word_line().startsWith(QLatin1Char(' '))) << "the line itself is padded";
    // The same interface is asked again after each move, so the name has to follow the current
    // word and cannot be fixed when the interface is made. The comma of "quickly," belongs to the
    // word; only the padding is dropped.
    EXPECT_EQ(iface->text(QAccessible::Name), "Reading");
    EXPECT_EQ(iface->text(QAccessible::Value), "Reading");
    click("forward_button");
    EXPECT_EQ(iface->text(QAccessible::Name), "quickly,");
    click("restart_button");
    EXPECT_EQ(iface->text(QAccessible::Name), "Reading");
}

TEST_F(AppTest, DisclosureTriangles_AreExpandingButtonsThatPress)
{
    open_window();
    QAccessibleInterface *iface = accessible(child<DisclosureLabel>("source_disclosure"));
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), "Source panel");
    EXPECT_TRUE(iface->state().expandable);
    EXPECT_TRUE(iface->state().expanded);

    QAccessibleActionInterface *actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    // doAction returns nothing, so an action missing here would show up later only as a panel that
    // did not move. Asserting on the name first tells the two apart.
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    auto *body = child<QWidget>("source_body");
    // The press goes through the accessibility action, with no mouse event. The panel starts open,
    // so two presses must close it and open it again, and the expanded state has to agree with the
    // body's visibility after both.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(body->isVisible());
    EXPECT_FALSE(iface->state().expanded);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(body->isVisible());
    EXPECT_TRUE(iface->state().expanded);
}

} // namespace
} // namespace zelvo
