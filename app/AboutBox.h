#pragma once

#include "text/Language.h"

#include <QDialog>

#include <memory>

namespace Ui {
class AboutBox;
}

// The About box: product, version and the maker's web address, in the
// language it is shown in.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    ~AboutBox() override;

    // Shows the box modally in language; the result is the dialog's.
    int showIn(text::LanguageId language);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyLanguage();

    std::unique_ptr<Ui::AboutBox> ui_;
    text::LanguageId language_ = text::English;
    bool placed_ = false;
};
