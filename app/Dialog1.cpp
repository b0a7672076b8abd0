/*
 * Sets up a small modal box once and refills its texts each time it is shown. The constructor
 * fixes the size, fonts and logo; showEvent then has FormActivate read the current Language and
 * fetch the title and three lines, before placing the box and focusing OK. Clicking OK ends it
 * through accept.
 */
#include "app/Dialog1.h"
#include "ui_Dialog1.h"

#include "app/Artwork.h"
#include "app/Language.h"
#include "app/TableText.h"
#include "app/Widgets.h"

#include <QKeyEvent>

TOKBottomDlg::TOKBottomDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TOKBottomDlg>())
{
    ui->setupUi(this);
    setFixedSize(313, 114);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setFont(app::arialFont(11));
    ui->StaticText1->setFont(app::arialFont(13));
    ui->StaticText3->setFont(app::arialFont(13));
    ui->Image1->setPixmap(app::artwork(QStringLiteral(":/about-logo.svg"), QSize(128, 54)));
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where Ui::TOKBottomDlg is complete: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
TOKBottomDlg::~TOKBottomDlg() = default;

void TOKBottomDlg::FormActivate()
{
    using text::Table;
    setWindowTitle(app::tableText(Table::AboutTexts, Language, 1));
    ui->StaticText1->setText(app::tableText(Table::AboutTexts, Language, 2));
    ui->StaticText2->setText(app::tableText(Table::AboutTexts, Language, 3));
    ui->StaticText3->setText(app::tableText(Table::AboutTexts, Language, 4));
}

void TOKBottomDlg::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
    // Centred on the screen the first time; afterwards it comes back where it was.
    if (!placed_) {
        placed_ = true;
        app::centreOnScreen(*this);
    }
    ui->OKBtn->setFocus();
}

void TOKBottomDlg::keyPressEvent(QKeyEvent* event)
{
    // The box has no cancel button, so Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would answer Escape with reject() and close the box, so the key must not reach
        // it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
