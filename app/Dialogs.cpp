#include "app/Dialogs.h"

#include "app/ScreenPlacement.h"

#include <QPushButton>

namespace app {

namespace {

// A message box centred on the screen its parent window is on (Qt would centre
// it over the window), also before the window itself is placed. It is moved
// once it has its size and before it is mapped.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
        if (window && window->screen())
            setScreen(window->screen());
        app::centreOnScreen(*this);
    }
};

// The boxes' own words are French whatever the interface language.
QPushButton* addOk(QMessageBox& box)
{
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    return ok;
}

void prepare(QMessageBox& box, const QString& title, QMessageBox::Icon icon, const QString& text)
{
    box.setWindowTitle(title);
    box.setIcon(icon);
    // Format first: the box lays itself out again on each of these. Plain
    // text has no links to follow, and without interaction the label needs
    // no text document behind it.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::NoTextInteraction);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
}

} // namespace

Dialogs::Dialogs(Runner runner) : runner_(std::move(runner)) {}

int Dialogs::run(QMessageBox& box) const
{
    return runner_ ? runner_(box) : box.exec();
}

void Dialogs::message(QWidget* parent, const QString& title, const QString& text) const
{
    ScreenCentredBox box(parent);
    prepare(box, title, QMessageBox::NoIcon, text);
    addOk(box);
    run(box);
}

bool Dialogs::confirm(QWidget* parent, const QString& text) const
{
    ScreenCentredBox box(parent);
    prepare(box, QStringLiteral("Confirmation"), QMessageBox::Question, text);
    QPushButton* yes = box.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Non"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    run(box);
    return box.clickedButton() == yes;
}

void Dialogs::information(QWidget* parent, const QString& text) const
{
    ScreenCentredBox box(parent);
    prepare(box, QStringLiteral("Information"), QMessageBox::Information, text);
    addOk(box);
    run(box);
}

void Dialogs::error(QWidget* parent, const QString& title, const QString& text) const
{
    ScreenCentredBox box(parent);
    prepare(box, title, QMessageBox::Critical, errorBoxText(text));
    addOk(box);
    run(box);
}

QString errorBoxText(const QString& text)
{
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}

} // namespace app
