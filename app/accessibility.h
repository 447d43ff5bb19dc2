#pragma once

class QWidget;

namespace zelvo {

/// Gives every control of the main window the name a screen reader speaks for it and, where
/// its purpose is not plain from its text, a description. Called once the widgets exist.
void describe_for_screen_readers(QWidget &window);

} // namespace zelvo
