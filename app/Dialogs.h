#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class QWidget;

namespace app {

// The one way the program shows a modal message box. The boxes are real
// QMessageBoxes; a test may run them itself (answer, inspect, click) through
// the runner instead of the default exec().
class Dialogs {
public:
    using Runner = std::function<int(QMessageBox& box)>;

    explicit Dialogs(Runner runner = {});

    // Plain box: the application title as caption, no icon, "OK".
    void message(QWidget* parent, const QString& title, const QString& text);
    // "Confirmation", question mark, "&Oui" (default) and "&Non"; true only for Yes.
    bool confirm(QWidget* parent, const QString& text);
    // "Information", information icon, "OK".
    void information(QWidget* parent, const QString& text);
    // Error box: the application title as caption, stop icon, "OK". The text
    // is shown as errorBoxText() makes it.
    void error(QWidget* parent, const QString& title, const QString& text);

private:
    enum Kind { Message, Confirm, Information, Error, KindCount };

    // Shows a box of this kind with this caption and text; true when its
    // first button (OK, or "&Oui") was clicked.
    bool show(Kind kind, QWidget* parent, const QString& title, const QString& text);

    Runner runner_;
    // A box over a window is kept for the next one of its kind over that
    // window: building a box costs more than a run that finds every folder
    // already there. The window owns it.
    std::array<QPointer<QMessageBox>, KindCount> kept_;
};

// An error box's text: a full stop is added when the last character's code is
// above that of "." (a letter or digit gets one; ".", ")", "!" or a blank not).
QString errorBoxText(const QString& text);

} // namespace app
