#pragma once

#include <QFont>
#include <QString>

namespace app {

// Arial at a character height in pixels (fontconfig maps it to a metric twin).
inline QFont arialFont(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

} // namespace app
