/*
 * Builds a header with a triangle over a body widget that holds the inputs, and turns clicks into
 * signals. A click on the triangle opens or closes nothing by itself: it emits toggle_requested,
 * and the panel changes when set_open is called. The load buttons likewise just emit, leaving the
 * receiver to read the text or URL through the accessors.
 */
#include "ui/source_panel.h"

#include "ui/disclosure_label.h"
#include "ui/fonts.h"
#include "ui/panel_layout.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace zelvo {

SourcePanel::SourcePanel(QWidget *parent) : QGroupBox(QString(), parent)
{
    setObjectName(QStringLiteral("source_panel"));
    // Maximum makes the size hint the upper limit of the height, so the panel leaves spare height
    // to its neighbours.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QGridLayout *grid = make_grid(this, PANEL_INSET);
    grid->setColumnStretch(1, 1);

    QHBoxLayout *header = make_row(QMargins(4, 6, 4, 4));
    m_disclosure = new DisclosureLabel(system_font(13), this);
    m_disclosure->setObjectName(QStringLiteral("source_disclosure"));
    connect(m_disclosure, &DisclosureLabel::clicked, this, &SourcePanel::toggle_requested);
    header->addWidget(m_disclosure);
    header->addSpacing(6);
    header->addWidget(make_label(QStringLiteral("Source"), this));
    header->addStretch(1);
    grid->addLayout(header, 0, 0, 1, 5);

    // One widget holds everything under the header, so that hiding it folds the panel in a single
    // call.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("source_body"));
    QGridLayout *body = make_grid(m_body, QMargins());
    // Column 1 takes the spare width, so the URL field grows while the label and buttons keep
    // theirs.
    body->setColumnStretch(1, 1);
    body->addWidget(make_label(QStringLiteral("Paste text:"), m_body), 0, 0,
                    Qt::AlignLeft | Qt::AlignTop);
    m_text_in = new QPlainTextEdit(m_body);
    m_text_in->setObjectName(QStringLiteral("text_in"));
    m_text_in->setFont(system_font(12));
    m_text_in->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text_in->setWordWrapMode(QTextOption::WordWrap);
    m_text_in->setFocusPolicy(Qt::StrongFocus);
    // 6 lines high, whatever the window's height: a low window scrolls instead.
    m_text_in->setFixedHeight(6 * QFontMetrics(m_text_in->font()).lineSpacing() +
                              2 * int(m_text_in->document()->documentMargin()) +
                              2 * m_text_in->frameWidth());
    // Spans columns 1 to 4, which is the width of the URL field and the three buttons below it.
    body->addLayout(padded(m_text_in, QMargins(4, 4, 4, 4)), 0, 1, 1, 4);
    body->addWidget(make_label(QStringLiteral("Web URL:"), m_body), 1, 0,
                    Qt::AlignRight | Qt::AlignVCenter);
    m_url_var = new QLineEdit(m_body);
    m_url_var->setObjectName(QStringLiteral("url_var"));
    m_url_var->setFocusPolicy(Qt::StrongFocus);
    body->addLayout(padded(m_url_var, QMargins(4, 0, 4, 0)), 1, 1);
    m_load_url_button = make_button(QStringLiteral("Load URL"), "load_url_button", m_body);
    m_open_pdf_button = make_button(QStringLiteral("Open PDF…"), "open_pdf_button", m_body);
    m_open_text_button = make_button(QStringLiteral("Open Text…"), "open_text_button", m_body);
    // The label and the URL field fill columns 0 and 1, so the buttons take 2, 3 and 4 in the
    // order listed.
    int column = 2;
    for (QPushButton *button : {m_load_url_button, m_open_pdf_button, m_open_text_button})
        body->addLayout(padded(button, QMargins(4, 0, 4, 0)), 1, column++);
    connect(m_load_url_button, &QPushButton::clicked, this, &SourcePanel::load_url_requested);
    connect(m_open_pdf_button, &QPushButton::clicked, this, &SourcePanel::open_pdf_requested);
    connect(m_open_text_button, &QPushButton::clicked, this, &SourcePanel::open_text_requested);
    grid->addWidget(m_body, 1, 0, 1, 5);
    // Called once both parts exist, so that the triangle and the body start out in agreement.
    set_open(true);
}

void SourcePanel::set_open(bool open)
{
    m_disclosure->set_open(open);
    m_body->setVisible(open);
}

} // namespace zelvo
