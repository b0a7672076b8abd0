#include "app/Dialogs.h"

#include "app/ScreenPlacement.h"

#include <QPushButton>

#include <memory>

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

// What does not change from one box of a kind to the next. The boxes' own
// words are French whatever the interface language.
void build(QMessageBox& box, QMessageBox::Icon icon, bool question)
{
    box.setIcon(icon);
    // Format first: the box lays itself out again on each of these. Plain
    // text has no links to follow, and without interaction the label needs
    // no text document behind it.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::NoTextInteraction);
    box.setWindowModality(Qt::ApplicationModal);
    if (question) {
        box.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
        box.setEscapeButton(box.addButton(QStringLiteral("&Non"), QMessageBox::NoRole));
    } else {
        box.setEscapeButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    }
}

QMessageBox::Icon iconOf(int kind)
{
    static constexpr std::array<QMessageBox::Icon, 4> icons{QMessageBox::NoIcon, QMessageBox::Question,
                                                            QMessageBox::Information, QMessageBox::Critical};
    return icons.at(static_cast<std::size_t>(kind));
}

} // namespace

Dialogs::Dialogs(Runner runner) : runner_(std::move(runner)) {}

bool Dialogs::show(Kind kind, QWidget* parent, const QString& title, const QString& text)
{
    std::unique_ptr<QMessageBox> own;
    QPointer<QMessageBox>& kept = kept_.at(kind);
    if (parent == nullptr || (kept && kept->isVisible())) {
        // No window to own a kept box, or the kept one still waits for its
        // answer under this one: a box of its own.
        own = std::make_unique<ScreenCentredBox>(parent);
    } else if (!kept || kept->parentWidget() != parent) {
        if (kept)
            kept->deleteLater();
        kept = new ScreenCentredBox(parent);
    }
    QMessageBox& box = own ? *own : *kept;
    if (own || box.buttons().isEmpty())
        build(box, iconOf(kind), kind == Confirm);

    box.setWindowTitle(title);
    box.setText(text);
    // The first button has the focus each time, whichever had it last time
    // (told only when it lost either: telling moves the focus, which is not
    // free).
    QAbstractButton* first = box.buttons().constFirst();
    if (box.defaultButton() != first || box.focusWidget() != first)
        box.setDefaultButton(qobject_cast<QPushButton*>(first));
    // Only a click counts: a box closed otherwise was not answered.
    bool firstClicked = false;
    const QMetaObject::Connection clicks =
        QObject::connect(&box, &QMessageBox::buttonClicked, &box,
                         [&firstClicked, first](QAbstractButton* b) { firstClicked = b == first; });
    if (runner_)
        runner_(box);
    else
        box.exec();
    QObject::disconnect(clicks);
    return firstClicked;
}

void Dialogs::message(QWidget* parent, const QString& title, const QString& text)
{
    show(Message, parent, title, text);
}

bool Dialogs::confirm(QWidget* parent, const QString& text)
{
    return show(Confirm, parent, QStringLiteral("Confirmation"), text);
}

void Dialogs::information(QWidget* parent, const QString& text)
{
    show(Information, parent, QStringLiteral("Information"), text);
}

void Dialogs::error(QWidget* parent, const QString& title, const QString& text)
{
    show(Error, parent, title, errorBoxText(text));
}

QString errorBoxText(const QString& text)
{
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}

} // namespace app
