/*
 * Each font change or resize runs fitCaption, which tightens the letter spacing until the caption
 * fits beside the indicator.
 */
#include "app/OptionBox.h"

#include <QEvent>
#include <QFontMetrics>

namespace app {

OptionBox::OptionBox(QWidget* parent) : QCheckBox(parent) {}

void OptionBox::changeEvent(QEvent* event)
{
    QCheckBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitCaption();
}

void OptionBox::resizeEvent(QResizeEvent* event)
{
    QCheckBox::resizeEvent(event);
    fitCaption();
}

void OptionBox::fitCaption()
{
    if (fitting_)
        return;
    // setFont below raises another FontChange, which comes back here through changeEvent; the flag
    // ends that inner call at once.
    fitting_ = true;
    const auto captionWidth = [this](const QFont& font) {
        return QFontMetrics(font).size(Qt::TextShowMnemonic, text()).width();
    };
    // What the box needs besides its caption: the indicator and the gap.
    const int room = width() - (sizeHint().width() - captionWidth(font()));
    QFont fitted = font();
    // Starting from zero lets a widened box regain normal spacing; if nothing fits, -1.0 stays.
    for (int tenths = 0; tenths >= -10; --tenths) {
        fitted.setLetterSpacing(QFont::AbsoluteSpacing, tenths / 10.0);
        if (captionWidth(fitted) <= room)
            break;
    }
    if (fitted.letterSpacing() != font().letterSpacing())
        setFont(fitted);
    fitting_ = false;
}

} // namespace app
