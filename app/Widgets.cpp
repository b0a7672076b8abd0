#include "app/Widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace app {

void centreOnScreen(QWidget& window)
{
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

QFont arialFont(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

DriveListView::DriveListView(QWidget* parent) : QListWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::Text));
    setPalette(pal);
}

void DriveListView::mousePressEvent(QMouseEvent* event)
{
    if (!itemAt(event->position().toPoint()))
        clearSelection();
    QListWidget::mousePressEvent(event);
}

FolderTreeView::FolderTreeView(QWidget* parent) : QTreeView(parent) {}

void FolderTreeView::mousePressEvent(QMouseEvent* event)
{
    // A double click arrives as press, release, double-click, release: only
    // the first press is a click.
    if (event->button() == Qt::LeftButton)
        emit leftClicked();
    QTreeView::mousePressEvent(event);
}

void FolderTreeView::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {}

RoundedShape::RoundedShape(QWidget* parent) : QWidget(parent) {}

void RoundedShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor face = palette().color(QPalette::Button);
    painter.setPen(face);
    painter.setBrush(face);
    const qreal radius = height() / 4.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace app
