#pragma once

#include <QGroupBox>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zelvo {

class DisclosureLabel;

/// The "Source" panel: a disclosure triangle over the paste area, the URL field and the three
/// loader buttons. It signals what the user asks for; the window decides and calls set_open.
class SourcePanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit SourcePanel(QWidget *parent = nullptr);

    /// Shows the body (paste area and URL row) or only the header, with the triangle to match.
    void set_open(bool open);

    DisclosureLabel *disclosure() const noexcept { return m_disclosure; }
    /// Everything under the header, hidden while the panel is closed.
    QWidget *body() const noexcept { return m_body; }
    QPlainTextEdit *text_in() const noexcept { return m_text_in; }
    QLineEdit *url_var() const noexcept { return m_url_var; }
    QPushButton *load_url_button() const noexcept { return m_load_url_button; }
    QPushButton *open_pdf_button() const noexcept { return m_open_pdf_button; }
    QPushButton *open_text_button() const noexcept { return m_open_text_button; }

Q_SIGNALS:
    /// A click on the triangle.
    void toggle_requested();
    void load_url_requested();
    void open_pdf_requested();
    void open_text_requested();

private:
    DisclosureLabel *m_disclosure = nullptr;
    QWidget *m_body = nullptr;
    QPlainTextEdit *m_text_in = nullptr;
    QLineEdit *m_url_var = nullptr;
    QPushButton *m_load_url_button = nullptr;
    QPushButton *m_open_pdf_button = nullptr;
    QPushButton *m_open_text_button = nullptr;
};

} // namespace zelvo
