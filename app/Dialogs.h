#pragma once

#include <QMessageBox>
#include <QString>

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
    void message(QWidget* parent, const QString& title, const QString& text) const;
    // "Confirmation", question mark, "&Oui" (default) and "&Non"; true only for Yes.
    bool confirm(QWidget* parent, const QString& text) const;
    // "Information", information icon, "OK".
    void information(QWidget* parent, const QString& text) const;
    // Error box: the application title as caption, stop icon, "OK". The text
    // is shown as errorBoxText() makes it.
    void error(QWidget* parent, const QString& title, const QString& text) const;

private:
    int run(QMessageBox& box) const;

    Runner runner_;
};

// An error box's text: a full stop is added when the last character's code is
// above that of "." (a letter or digit gets one; ".", ")", "!" or a blank not).
QString errorBoxText(const QString& text);

} // namespace app
